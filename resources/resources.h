#pragma once

// Registers the panel's resource bundle (pictures and translation catalogues under
// ":/images/"). The bundle is compiled into the static lvpanel library, so every
// executable or test that uses ":/images/..." calls this once at start. Calling it
// again is harmless.
void lvInitResources();
