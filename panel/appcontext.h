#pragma once

#include <QString>

class QTranslator;

// Process-wide objects of the control panel program: the version text shown
// in the version line, and the one translator that the start-up installs and
// the language selector reloads.
const QString &lvVersionText();
QTranslator &lvTranslator();

// Catalogue paths of the two interface languages.
extern const char *const lvChineseCatalogue;
extern const char *const lvEnglishCatalogue;
