#pragma once
// The start shared by the panel's test programs that touch its settings or
// translations: resources loaded and the application named as the panel names
// itself, so that the settings store is the one the panel reads.

#include "resources/resources.h"

#include <QCoreApplication>
#include <QWidget>

inline void setUpPanelTestApplication()
{
    lvInitResources();
    QCoreApplication::setOrganizationName(QStringLiteral("KTZ-Qt"));
    QCoreApplication::setApplicationName(QStringLiteral("translator"));
}

// With LV_SCREENSHOT_DIR set, saves `w` as NAME.png there, to look at.
inline void saveScreenshot(QWidget &w, const QString &name)
{
    const QString dir = qEnvironmentVariable("LV_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        w.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}
