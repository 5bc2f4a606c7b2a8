#pragma once

// Installs the program's translators: the interface is Chinese whatever the user's locale, Qt's
// standard buttons included. Called once, from main(), after the application object is made.
void installTranslators();
