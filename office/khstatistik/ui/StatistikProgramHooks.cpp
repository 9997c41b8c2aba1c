// The hooks of the real program: message boxes and dialogs, the list print
// dialog, the pick lists, the chart window and Qt's print preview.
#include "office/khstatistik/ui/TFrm_Grafik.h"
#include "office/khstatistik/ui/TFrm_Statistik.h"

#include "core/app/TDM_DB.h"
#include "core/db/Query.h"
#include "core/report/DataSetSource.h"
#include "core/report/TDMGLOBAL.h"
#include "core/ui/Picklisten.h"
#include "core/ui/TFrm_Drucken.h"
#include "core/ui/Tfrm_MandStart.h"
#include "core/ui/UiServices.h"

#include <QApplication>
#include <QChartView>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QPageLayout>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace kh::statistikpaket {

namespace {

// The list print dialog over the rows; the templates' company lines come
// from the tenant's parameters, read afresh for the dialog.
void drucken(TDM_DB& dm, kh::db::DataSet& data, const QString& mask, const QString& title)
{
    kh::report::DataSetSource source(data);
    kh::db::Query firma(dm.DB(), QStringLiteral("SELECT * FROM PARAMETER"));
    kh::report::DataSetSource firmaSource(firma);
    struct Bound
    {
        kh::report::DataSource* source;
        Bound(kh::report::DataSource* s) : source(s) { if (DMGLOBAL) DMGLOBAL->setFirmaSource(source); }
        // Takes the pointer back out even when the dialog throws, because the source it points to
        // is local to this function.
        ~Bound() { if (DMGLOBAL) DMGLOBAL->setFirmaSource(nullptr); }
    };
    kh::runIgnoringErrors([&] { firma.Open(); });   // without them the lines stay empty
    // Declared after firmaSource and so destroyed before it, which clears the global pointer while
    // the source still exists. If the query did not open, null is set instead.
    const Bound bound(firma.Active() ? &firmaSource : nullptr);
    kh::ZeigeDruckDialog(&source, nullptr, mask, title);
}

GrafikHooks grafikHooks(TDM_DB& dm)
{
    // The hooks capture dm by reference, so it must outlive them.
    GrafikHooks h;
    h.drucken = [&dm](kh::db::DataSet& data, const QString& mask, const QString& title) { drucken(dm, data, mask, title); };
    h.printPreview = [](QChartView& view, bool landscape) {
        QPrinter printer;
        printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        QPrintPreviewDialog preview(&printer, view.window());
        // The preview emits this whenever it needs the pages, so the view is drawn afresh each
        // time, for instance after a change of orientation. The painter ends with the lambda,
        // before the preview uses the result.
        QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &view, [&view](QPrinter* p) {
            QPainter painter(p);
            view.render(&painter);
        });
        // Blocks until the preview closes, which keeps the local printer and the captured view
        // reference valid for the signal.
        preview.exec();
    };
    // Cancelling gives an empty string.
    h.saveFileName = [](const QString& filter) { return QFileDialog::getSaveFileName(nullptr, QString(), QString(), filter); };
    h.chooseColour = [](const QColor& initial) -> std::optional<QColor> {
        const QColor c = QColorDialog::getColor(initial, QApplication::activeWindow());
        // A cancelled colour dialog returns an invalid colour, which becomes nullopt here.
        return c.isValid() ? std::optional<QColor>(c) : std::nullopt;
    };
    h.chooseFont = [](const QFont& initial) -> std::optional<QFont> {
        bool ok = false;
        const QFont f = QFontDialog::getFont(&ok, initial, QApplication::activeWindow());
        // A cancelled font dialog returns the initial font, so only ok tells a choice from a
        // cancel.
        return ok ? std::optional<QFont>(f) : std::nullopt;
    };
    return h;
}

} // namespace

StatistikHooks programHooks(TDM_DB& dm)
{
    StatistikHooks h;
    h.login = [](QString& name, QString& password) {
        bool ok = false;
        // The name passed in is offered as the default and then overwritten; cancelling leaves it
        // empty and skips the password prompt.
        name = QInputDialog::getText(nullptr, QStringLiteral("Anmeldung"), QStringLiteral("Benutzer"), QLineEdit::Normal,
                                     name, &ok);
        if (!ok)
            return false;
        password = QInputDialog::getText(nullptr, QStringLiteral("Anmeldung"), QStringLiteral("Passwort"),
                                         QLineEdit::Password, QString(), &ok);
        // True means that both prompts were confirmed, even with empty text.
        return ok;
    };
    h.mandStart = [&dm] { return kh::ShowMandStart(dm.MD_MAND()); };
    h.drucken = [&dm](kh::db::DataSet& data, const QString& mask, const QString& title) { drucken(dm, data, mask, title); };
    // Each chart window gets a newly built set of hooks.
    h.grafik = [&dm](int kind, kh::db::DataSet& data) { ShowGrafik(kind, &data, grafikHooks(dm)); };
    h.pickList = [](int list) {
        QVariant v;
        switch (list) {
        case 0: kh::PG_SucheKunden(v); break;
        case 1: kh::PG_SucheLiefer(v); break;
        case 2: kh::PG_SucheArtikel(v); break;
        case 3: kh::PG_SucheWGR(v); break;
        // Every number other than 0 to 3 opens this list.
        default: kh::PG_SucheADGR(v); break;
        }
        return v;
    };
    h.sqlWerte = [](const QStringList& names, const QStringList& values) {
        // Without the global module the values are dropped silently.
        if (!DMGLOBAL)
            return;
        QVariantList n, v;
        // SetSQLWerte is given variant lists, so the strings are wrapped one by one. Order is
        // kept, which leaves each name at the same index as its value.
        for (const QString& s : names) n << s;
        for (const QString& s : values) v << s;
        DMGLOBAL->SetSQLWerte(n, v);
    };
    return h;
}

} // namespace kh::statistikpaket
