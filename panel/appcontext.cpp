#include "panel/appcontext.h"

#include <QTranslator>

const char *const lvChineseCatalogue = ":/images/translate/lang_Chinese.qm";
const char *const lvEnglishCatalogue = ":/images/translate/lang_English.qm";

const QString &lvVersionText()
{
    // The seven trailing blanks are part of the text the version line shows.
    static const QString text = QStringLiteral(LV_VERSION "       ");
    return text;
}

QTranslator &lvTranslator()
{
    static QTranslator translator;
    return translator;
}
