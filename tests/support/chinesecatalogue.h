#pragma once
// The Chinese catalogue of the resource bundle installed for a test of
// translated texts: install() loads and installs it, remove() or the end of
// the object takes it out again, so a failed check leaves the next test in
// English.

#include "panel/appcontext.h"
#include "resources/resources.h"

#include <QCoreApplication>
#include <QLatin1String>
#include <QTranslator>

class ChineseCatalogue
{
public:
    ChineseCatalogue() = default;
    ~ChineseCatalogue() { remove(); }
    ChineseCatalogue(const ChineseCatalogue &) = delete;
    ChineseCatalogue &operator=(const ChineseCatalogue &) = delete;

    // False when the catalogue cannot be loaded.
    bool install()
    {
        lvInitResources();
        if (!m_translator.load(QLatin1String(lvChineseCatalogue)))
            return false;
        m_installed = QCoreApplication::installTranslator(&m_translator);
        return m_installed;
    }

    void remove()
    {
        if (m_installed)
            QCoreApplication::removeTranslator(&m_translator);
        m_installed = false;
    }

private:
    QTranslator m_translator;
    bool m_installed = false;
};
