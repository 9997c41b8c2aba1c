#pragma once
// Qt's own texts (the buttons of standard dialogs, the context menu of text
// fields, file dialogs) in German, as every window of the system speaks it.

class QCoreApplication;
class QTranslator;

namespace kh {

// Loads Qt's German translation "qtbase_de" from Qt's translations folder
// and installs it on the application, which owns it. Every program of the
// system calls it right after creating its application object, before any
// window exists. Returns null when the translation is not installed (the
// texts then stay English).
QTranslator* installGermanQtTranslations(QCoreApplication& app);

} // namespace kh
