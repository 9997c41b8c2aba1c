// ledgerconv: converts the GDI interface file GDIFIBU2.STD into DATEV files.
// Started by KHGDI with the argument "TESSMANN", by ZIRON with "ZIRON", or alone.
#include "accounting/ledgerconv/ui/LedgerconvWindows.h"

#include "core/base/DwApplication.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("GDI-Datev Konverter"));
    auto window = kh::ledgerconv::createMainWindow(app.arguments(), kh::dwGetAppDir(), kh::ledgerconv::programHooks());
    window->show();
    window->FormActivate();
    QObject::connect(window.get(), &QDialog::finished, &app, [] { QApplication::quit(); });
    return app.exec();
}
