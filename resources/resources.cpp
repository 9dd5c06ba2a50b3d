#include "resources/resources.h"

#include <QtCore/qglobal.h>

// Q_INIT_RESOURCE must be used outside any namespace; the name is the one given
// to rcc when the bundle is compiled.
static void initBundle()
{
    Q_INIT_RESOURCE(lvresources);
}

void lvInitResources()
{
    static bool done = false;
    if (!done) {
        initBundle();
        done = true;
    }
}
