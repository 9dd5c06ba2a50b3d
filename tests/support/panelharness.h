#pragma once
// The start shared by the panel's test programs that touch its settings or
// translations: resources loaded and the application named as the panel names
// itself, so that the settings store is the one the panel reads.

#include "resources/resources.h"

#include <QCoreApplication>

inline void setUpPanelTestApplication()
{
    lvInitResources();
    QCoreApplication::setOrganizationName(QStringLiteral("KTZ-Qt"));
    QCoreApplication::setApplicationName(QStringLiteral("translator"));
}
