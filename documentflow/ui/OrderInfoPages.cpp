/*
 * Builds three information pages for an order: details of the current line, the document header
 * and the order itself. Most values are shown by field displays that follow their dataset without
 * help. The line page also listens to the line dataset, because its deposit and article details
 * come from a separate read by key, which waits until the page is visible. The header page adds
 * code lists for payment terms, shipping and payment kind, watched by an event filter that calls
 * back when the payment terms lose the focus. Inputs are tied to their fields through binders the
 * caller passes in.
 */
#include "documentflow/ui/OrderInfoPages.h"

#include "documentflow/OrderLineMasterInfo.h"
#include "documentflow/TDMAUFTRAG.h"
#include "documentflow/ui/FieldDisplay.h"

#include "core/db/Field.h"
#include "core/ui/DataBinder.h"
#include "core/ui/LookupCombo.h"
#include "core/ui/UiServices.h"

#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <utility>

namespace kh {

namespace {

using Eintraege = std::initializer_list<std::pair<const char*, const char*>>;

// Renames the display from DBE_ to INF_, which keeps it apart from inputs named DBE_ and lets
// belegInfoSeite find it by name.
FieldDisplay* anzeige(kh::db::DataSet& ds, const char* feld, QWidget* parent)
{
    auto* a = new FieldDisplay(ds, QString::fromLatin1(feld), parent);
    a->setObjectName(QStringLiteral("INF_") + QString::fromLatin1(feld));
    return a;
}

// A box of "title: value" rows over fields of ds, two pairs a row.
QGroupBox* block(QWidget* parent, const QString& title, kh::db::DataSet& ds, Eintraege eintraege)
{
    auto* box = new QGroupBox(title, parent);
    auto* l = new QGridLayout(box);
    // Counts the pairs, not the rows. The fourth entry has i = 3 and lands in row 1, with its
    // title in column 2 and its value in column 3.
    int i = 0;
    for (const auto& [text, feld] : eintraege) {
        l->addWidget(new QLabel(QString::fromUtf8(text), box), i / 2, (i % 2) * 2);
        l->addWidget(anzeige(ds, feld, box), i / 2, (i % 2) * 2 + 1);
        ++i;
    }
    return box;
}

// For values that come from no dataset field; the caller sets the text itself.
QLineEdit* nurLesen(const QString& name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}

QCheckBox* nurAnzeige(const QString& name, const QString& text, QWidget* parent)
{
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(name);
    checkBoxNurAnzeige(c);
    return c;
}

// The details of the current line. The deposit type and main article are
// read by key when the line names other keys and only while the page is
// shown: moving through the lines with the page hidden costs nothing.
class PositionsInfo : public QWidget, private kh::db::DataSetListener
{
public:
    PositionsInfo(TDMAUFTRAG& m, std::function<void()> zusatzinfo, QWidget* parent)
        : QWidget(parent)
        , m_module(m)
    {
        kh::db::DataSet& bp = m.Tb_BelegPos;
        auto* v = new QVBoxLayout(this);
        auto* position = block(this, QStringLiteral("Position"), bp,
                               {{"Steuerschlüssel", "BP_SS"}, {"Pfandnummer", "BP_PFANDNR"}, {"Lieferdatum", "BP_LIEFDAT"},
                                {"Rückvergütung", "BP_VERGUETUNG"}, {"Entsorgung", "BP_ENTSORGUNG"}, {"Rabatt", "BP_RABATT"},
                                {"Provision", "BP_PROVISION"}, {"Belegdatum", "BP_DATUM"}, {"Adressnummer", "BP_ADRESSNR"},
                                {"Erzeuger", "BP_ERZEUGER"}, {"Referenz", "BP_KST"}, {"Partie", "BP_PARTIE"},
                                {"EAN-Code", "BP_EANCODE"}});
        // The cast holds because block always gives its box a grid layout.
        auto* pl = static_cast<QGridLayout*>(position->layout());
        m_preisart = new QComboBox(position);
        m_preisart->setObjectName(QStringLiteral("INF_BP_PREISART"));
        for (int n = 0; n < 4; ++n)
            m_preisart->addItem(preisartText(n), n);
        // Display only, as with checkBoxNurAnzeige: no focus and no mouse, but not greyed out. The
        // index is set in anzeigen.
        m_preisart->setFocusPolicy(Qt::NoFocus);
        m_preisart->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The 13 entries fill rows 0 to 6, so the price kind goes into row 7. Further entries
        // above move it down by themselves.
        const int row = pl->rowCount();
        pl->addWidget(new QLabel(QStringLiteral("Preisart"), position), row, 2);
        pl->addWidget(m_preisart, row, 3);
        v->addWidget(position);

        auto* unten = new QHBoxLayout;
        auto* pfand = new QGroupBox(QStringLiteral("Pfandart"), this);
        auto* pfl = new QGridLayout(pfand);
        m_pfandPreis = nurLesen(QStringLiteral("INF_PF_PREIS"), pfand);
        m_pfandKurz = nurLesen(QStringLiteral("INF_PF_KURZ"), pfand);
        m_mitPfand = nurAnzeige(QStringLiteral("INF_PF_PFANDOK"), QStringLiteral("mit Pfandberechnung"), pfand);
        m_pfandAdrArt = nurAnzeige(QStringLiteral("INF_PF_ADRART"), QStringLiteral("Adress-Artikel-Info"), pfand);
        pfl->addWidget(new QLabel(QStringLiteral("Preis"), pfand), 0, 0);
        pfl->addWidget(m_pfandPreis, 0, 1);
        pfl->addWidget(new QLabel(QStringLiteral("Kurzzeichen"), pfand), 1, 0);
        pfl->addWidget(m_pfandKurz, 1, 1);
        pfl->addWidget(m_mitPfand, 2, 0, 1, 2);
        pfl->addWidget(m_pfandAdrArt, 3, 0, 1, 2);
        unten->addWidget(pfand);

        auto* artikel = new QGroupBox(QStringLiteral("Hauptartikel"), this);
        auto* al = new QGridLayout(artikel);
        m_artikelAdrArt = nurAnzeige(QStringLiteral("INF_HA_ADR_VERFOLGUNG"), QStringLiteral("Adress-Artikel-Info"), artikel);
        m_erloesKonto = nurLesen(QStringLiteral("INF_HA_SPEZ_ERTRKTO"), artikel);
        al->addWidget(m_artikelAdrArt, 0, 0, 1, 2);
        al->addWidget(new QLabel(QStringLiteral("Erlöskonto"), artikel), 1, 0);
        al->addWidget(m_erloesKonto, 1, 1);
        unten->addWidget(artikel);
        v->addLayout(unten);

        auto* zusatz = new QPushButton(QStringLiteral("Zusatzinfo ->"), this);
        zusatz->setObjectName(QStringLiteral("Bt_Zusatzinfo"));
        // In a dialog an auto-default button could be triggered by Enter.
        zusatz->setAutoDefault(false);
        // The callback may be empty; the button then does nothing.
        connect(zusatz, &QPushButton::clicked, this, [zusatzinfo = std::move(zusatzinfo)] {
            if (zusatzinfo)
                zusatzinfo();
        });
        v->addWidget(zusatz, 0, Qt::AlignLeft);
        v->addStretch();

        // Listening starts after all widgets exist, since an event writes to them at once. The
        // page is not visible yet, so the call below sets the price kind and marks the rest as
        // stale without reading the database.
        bp.addListener(this);
        anzeigen(true);
    }
    // Signs off before the base class deletes the child widgets that an event would write to.
    ~PositionsInfo() override { stopListening(); }

protected:
    void showEvent(QShowEvent* e) override
    {
        QWidget::showEvent(e);
        // Qt has already marked the widget visible here, so anzeigen gets past its visibility
        // check. A page shown again with nothing changed in between is not read anew.
        if (m_veraltet)
            anzeigen(true);
    }

private:
    void dataSetEvent(kh::db::DataSet&, kh::db::DataSetEvent event, const kh::db::Field*) override
    {
        // Typing into the line changes no master row: only a changed key is read again.
        anzeigen(event != kh::db::DataSetEvent::FieldChanged);
    }

    // True for a line being inserted into an empty order too, which IsEmpty alone would miss.
    bool zeileDa()
    {
        kh::db::DataSet& bp = m_module.Tb_BelegPos;
        return bp.Active() && (bp.isEditing() || !bp.IsEmpty());
    }

    // Collects the keys that decide which master rows are needed. Without a line both stay at
    // their defaults, so comparing with the last keys works in that state too.
    OrderLineKeys schluessel()
    {
        OrderLineKeys k;
        if (!zeileDa())
            return k;
        kh::db::DataSet& bp = m_module.Tb_BelegPos;
        const kh::db::Field& pfand = bp.FieldByName(QStringLiteral("BP_PFANDNR"));
        // A null deposit number leaves the key unset instead of passing a null value from the
        // field on.
        if (!pfand.isNull())
            k.pfandNr = pfand.value();
        // The main article counts only for lines of kind A, compared without blanks and case: " a
        // " passes as well. Other kinds leave the key empty even if the field is filled.
        if (bp.FieldByName(QStringLiteral("BP_POSART")).asString().trimmed().toUpper() == u"A")
            k.hauptartikel = bp.FieldByName(QStringLiteral("BP_HAUPTARTIKEL")).asString().trimmed();
        return k;
    }

    // Refreshes the page in two parts: the price kind each time, the master details only when
    // needed. neuLesen forces the read even with unchanged keys, as the master rows may have
    // changed since.
    void anzeigen(bool neuLesen)
    {
        // This comes before the early return below, because a change of the price kind leaves the
        // keys as they are and would otherwise not show.
        const kh::db::Field* preisart = zeileDa() ? m_module.Tb_BelegPos.FindField(QStringLiteral("BP_PREISART")) : nullptr;
        // findData gives -1 for a value outside 0 to 3, which leaves the box blank just as a null
        // does.
        m_preisart->setCurrentIndex(preisart && !preisart->isNull() ? m_preisart->findData(int(preisart->asInteger())) : -1);

        const OrderLineKeys k = schluessel();
        // The stale flag is part of the test so that a read that failed or was put off is made up
        // for, even when the keys match the last ones.
        if (!neuLesen && !m_veraltet && k == m_keys)
            return;
        // Hidden pages only note that they are behind; showEvent does the read later. Moving
        // through ten lines this way costs one read at the end.
        if (!isVisible()) {
            m_veraltet = true;
            return;
        }
        m_veraltet = false;
        // Stored before the read, so after a failure it is the stale flag, not a difference in
        // keys, that causes the next attempt.
        m_keys = k;
        // Stays at its defaults when the read fails, so the previous line's details do not remain
        // on show.
        OrderLineMasterInfo info;
        // A failed read is told and shows nothing; the next line read tries again.
        if (!runTagged(QString(), [&] { info = readOrderLineMasterInfo(m_module.DB(), k); }))
            m_veraltet = true;
        // The price is shown only if the row was found; otherwise the field is blank rather than
        // showing a default value.
        m_pfandPreis->setText(info.pfandGefunden ? kh::db::displayString(info.pfandPreis) : QString());
        m_pfandKurz->setText(info.pfandKurz);
        m_mitPfand->setChecked(info.mitPfandberechnung);
        m_pfandAdrArt->setChecked(info.pfandAdrArt);
        m_artikelAdrArt->setChecked(info.artikelAdrArt);
        m_erloesKonto->setText(info.artikelGefunden ? kh::db::displayString(info.erloesKonto) : QString());
    }

    TDMAUFTRAG& m_module;
    QComboBox* m_preisart = nullptr;
    QLineEdit* m_pfandPreis = nullptr;
    QLineEdit* m_pfandKurz = nullptr;
    QCheckBox* m_mitPfand = nullptr;
    QCheckBox* m_pfandAdrArt = nullptr;
    QCheckBox* m_artikelAdrArt = nullptr;
    QLineEdit* m_erloesKonto = nullptr;
    // The keys of the last read attempted while visible.
    OrderLineKeys m_keys;
    // True while the shown details may not fit the current line. It starts as true so that the
    // first showing reads.
    bool m_veraltet = true;
};

// The code lists of the header: Space opens a list; leaving the payment
// terms (not into its own pop-up) takes their days and rates.
class ListenTasten : public QObject
{
public:
    ListenTasten(std::function<void()> zbVerlassen, QObject* parent)
        : QObject(parent)
        , m_zbVerlassen(std::move(zbVerlassen))
    {
    }
    // Set while the lists are built, since the filter is made before them. As long as it is null
    // no combo matches, and the callback stays silent.
    QComboBox* zb = nullptr;

protected:
    // Runs before the combo handles the event itself. Returning true swallows the event, returning
    // false passes it on.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* combo = qobject_cast<QComboBox*>(watched);
        if (!combo)
            return false;
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
            combo->showPopup();
            // Swallowed so that the combo does not handle the same key press as well.
            return true;
        }
        // Opening the list takes the focus away from the combo too. Both the focus reason and the
        // visible list are checked, so that choosing an entry does not count as leaving the field.
        if (combo == zb && event->type() == QEvent::FocusOut && m_zbVerlassen
            && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason && !combo->view()->isVisible())
            m_zbVerlassen();
        return false;
    }

private:
    std::function<void()> m_zbVerlassen;
};

// "Belegwerte": net amount free of tax, then per VAT slot its rate, net amount and tax.
QGroupBox* belegwerte(kh::db::DataSet& be, QWidget* parent)
{
    auto* box = new QGroupBox(QStringLiteral("Belegwerte"), parent);
    auto* l = new QGridLayout(box);
    const char* kopf[] = {"MwSt %", "Netto", "MwSt"};
    for (int c = 0; c < 3; ++c)
        l->addWidget(new QLabel(QString::fromUtf8(kopf[c]), box), 0, c + 1);
    l->addWidget(new QLabel(QStringLiteral("0 %"), box), 1, 0);
    // The tax-free amount has neither rate nor tax field, so it fills the net column alone.
    l->addWidget(anzeige(be, "BE_NETTO0", box), 1, 2);
    // Slot i sits in row i + 1, below the header and the tax-free row. Slot 2, for example, shows
    // BE_STSATZ2, BE_NETTO2 and BE_STEUER2 in row 3.
    for (int i = 1; i <= 4; ++i) {
        const QByteArray n = QByteArray::number(i);
        l->addWidget(new QLabel(QStringLiteral("Satz %1").arg(i), box), i + 1, 0);
        // The joined name is a temporary that lives until the end of the statement; that is
        // enough, as anzeige copies it into a QString.
        l->addWidget(anzeige(be, ("BE_STSATZ" + n).constData(), box), i + 1, 1);
        l->addWidget(anzeige(be, ("BE_NETTO" + n).constData(), box), i + 1, 2);
        l->addWidget(anzeige(be, ("BE_STEUER" + n).constData(), box), i + 1, 3);
    }
    const std::pair<const char*, const char*> summen[] = {{"Bruttowert", "BE_BRUTTO"},
                                                          {"Nettowarenwert", "BE_NETTOWARENWERT"},
                                                          {"Pfandwert", "BE_PFANDWERT"},
                                                          {"Netto", "BE_NETTO"},
                                                          {"Nebenkosten", "BE_NKWERT"}};
    // The four slots end in row 5. More slots would need a higher start here.
    int row = 6;
    for (const auto& [text, feld] : summen) {
        l->addWidget(new QLabel(QString::fromUtf8(text), box), row, 0);
        // The row advances only with the value, so the label before it shares the same row.
        l->addWidget(anzeige(be, feld, box), row++, 2);
    }
    return box;
}

} // namespace

// Callers get a plain QWidget, as the class itself is local to this source.
QWidget* positionsInfoSeite(TDMAUFTRAG& m, std::function<void()> zusatzinfo, QWidget* parent)
{
    return new PositionsInfo(m, std::move(zusatzinfo), parent);
}

// The displays follow m.Tb_Beleg and m.Tb_Auftrag directly, while kopfBinder serves the three code
// lists. An empty zbVerlassen is allowed; leaving the payment terms then has no effect.
QWidget* belegInfoSeite(TDMAUFTRAG& m, DataBinder& kopfBinder, std::function<void()> zbVerlassen, QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* l = new QGridLayout(page);
    l->addWidget(block(page, QStringLiteral("Lieferadresse"), m.Tb_Beleg,
                       {{"Name", "BE_L_NAME1"}, {"Name 2", "BE_L_NAME2"}, {"Straße", "BE_L_STRASSE"},
                        {"LKZ", "BE_L_LKZ"}, {"PLZ", "BE_L_PLZ"}, {"Ort", "BE_L_ORT"}}),
                 0, 0);
    // Spans two rows to stand beside both the delivery address and the header data.
    l->addWidget(belegwerte(m.Tb_Beleg, page), 0, 1, 2, 1);
    auto* kopf = block(page, QStringLiteral("Kopfdaten"), m.Tb_Beleg,
                       {{"Entsorgung", "BE_ENTSORGUNG"}, {"Rabatt", "BE_RABATT"}, {"Vergütung", "BE_VERGUETUNG"},
                        {"Provision", "BE_PROVISION"}, {"Druckdatum", "BE_DRUCKDATUM"}, {"Währung", "BE_WAEHRBEZ"},
                        {"Währ-Fakt.", "BE_WAEHRFAKT"}, {"Bearbeiter", "BE_USER"}});
    auto* gedruckt = new FieldCheckDisplay(m.Tb_Beleg, QStringLiteral("BE_AUSGEDRUCKT"), QStringLiteral("gedruckt"), kopf);
    gedruckt->setObjectName(QStringLiteral("INF_BE_AUSGEDRUCKT"));
    // The eight entries fill rows 0 to 3. The row is fixed, so a ninth entry would share row 4
    // with this box.
    static_cast<QGridLayout*>(kopf->layout())->addWidget(gedruckt, 4, 0, 1, 2);
    l->addWidget(kopf, 1, 0);
    l->addWidget(block(page, QStringLiteral("Kunden-Information"), m.Tb_Auftrag,
                       {{"Bemerkung 1", "AU_KBEM1"}, {"Bemerkung 2", "AU_KBEM2"}}),
                 2, 0);
    // The loop after this finds the displays by the INF_ names that anzeige gives them and lifts
    // the focus block set by FieldDisplay. A field of kZahlungsFelder without a display here is
    // passed over.
    auto* zahlung = block(page, QStringLiteral("Zahlungsbedingungen"), m.Tb_Beleg,
                          {{"Tage", "BE_ZBTAGE"}, {"Tage 1", "BE_ZBTAGE1"}, {"Skonto 1", "BE_ZBSK1"},
                           {"Tage 2", "BE_ZBTAGE2"}, {"Skonto 2", "BE_ZBSK2"}});
    // The days and rates take the focus: F4 in them opens the supplier search.
    for (const char* feld : kZahlungsFelder)
        if (auto* e = zahlung->findChild<QLineEdit*>(QStringLiteral("INF_") + QLatin1String(feld)))
            e->setFocusPolicy(Qt::StrongFocus);
    auto* zl = static_cast<QGridLayout*>(zahlung->layout());
    // One filter serves all three lists. It belongs to the same box as the combos and so goes away
    // along with them.
    auto* tasten = new ListenTasten(std::move(zbVerlassen), zahlung);
    // The first pair holds caption and header field, the second the code list and the combo's
    // object name.
    const std::pair<const char*, const char*> listen[][2] = {
        {{"Zahlungsbedingungen", "BE_ZB"}, {"ZB", "DBLC_ZB"}},
        {{"Versandart", "BE_VERSANDART"}, {"VA", "DBLC_VERSANDART"}},
        {{"Zahlart", "BE_ZAHLART"}, {"ZA", "DBLC_ZAHLART"}}};
    // Five entries take rows 0 to 2, so the lists follow in rows 3 to 5.
    int row = zl->rowCount();
    for (const auto& liste : listen) {
        auto* combo = new QComboBox(zahlung);
        combo->setObjectName(QString::fromLatin1(liste[1].second));
        fillLookupCombo(combo, kopfBinder, QString::fromLatin1(liste[0].second),
                        codeListItems(m.DB(), QString::fromLatin1(liste[1].first), true));
        combo->installEventFilter(tasten);
        // Compares the text, not the pointers, to tell the filter which combo has the callback on
        // leaving.
        if (qstrcmp(liste[0].second, "BE_ZB") == 0)
            tasten->zb = combo;
        zl->addWidget(new QLabel(QString::fromUtf8(liste[0].first), zahlung), row, 0);
        zl->addWidget(combo, row++, 1, 1, 3);
    }
    l->addWidget(zahlung, 2, 1);
    return page;
}

// Mixes inputs and displays: remarks and information texts go through the binder the caller
// supplies, while values and status follow m.Tb_Auftrag read-only.
QWidget* auftragsInfoSeite(TDMAUFTRAG& m, DataBinder& auftrag, QWidget* parent)
{
    kh::db::DataSet& au = m.Tb_Auftrag;
    auto* page = new QWidget(parent);
    auto* l = new QGridLayout(page);
    // Creates an input named after its field and binds it. The captures are references, so the
    // lambda must not outlive this function.
    const auto eingabe = [&](const char* feld, QWidget* in) {
        auto* e = new QLineEdit(in);
        e->setObjectName(QStringLiteral("DBE_") + QString::fromLatin1(feld));
        auftrag.bind(e, QString::fromLatin1(feld));
        return e;
    };

    auto* liefer = new QGroupBox(QStringLiteral("Lieferanten-Information"), page);
    auto* ll = new QGridLayout(liefer);
    ll->addWidget(new QLabel(QStringLiteral("Bemerkung 1"), liefer), 0, 0);
    ll->addWidget(eingabe("AU_LBEM1", liefer), 0, 1);
    ll->addWidget(new QLabel(QStringLiteral("Bemerkung 2"), liefer), 1, 0);
    ll->addWidget(eingabe("AU_LBEM2", liefer), 1, 1);
    l->addWidget(liefer, 0, 0, 1, 2);

    l->addWidget(new QLabel(QStringLiteral("Kurzinformationen"), page), 1, 0);
    l->addWidget(eingabe("AU_BEZ", page), 1, 1);
    // The long text needs several lines, so it gets a plain text editor, bound directly because
    // eingabe makes line edits only.
    auto* bem = new QPlainTextEdit(page);
    bem->setObjectName(QStringLiteral("DBM_AU_BEM"));
    auftrag.bind(bem, QStringLiteral("AU_BEM"));
    l->addWidget(new QLabel(QStringLiteral("Langinformationen"), page), 2, 0);
    l->addWidget(bem, 2, 1);

    l->addWidget(block(page, QStringLiteral("Werte"), au,
                       {{"Frachtsatz", "AU_FRACHTSATZ"}, {"Nebenkosten", "AU_NEBENKOSTEN"}, {"EK-Warenwert", "AU_WERT1"},
                        {"EK-Pfandwert", "AU_WERT2"}, {"VK-Warenwert", "AU_WERT3"}, {"VK-Pfandwert", "AU_WERT4"},
                        {"Auftragserlös", "AU_WERT5"}}),
                 3, 0, 1, 2);
    auto* status = block(page, QStringLiteral("Auftragsstatus"), au,
                         {{"Erled.Datum", "AU_ERLDAT"}, {"Lieferbeleg", "AU_LIBELEG"}, {"Kundenbeleg", "AU_KDBELEG"}});
    auto* erledigt = new FieldCheckDisplay(au, QStringLiteral("AU_ERLEDIGT"), QStringLiteral("Erledigt"), status);
    erledigt->setObjectName(QStringLiteral("INF_AU_ERLEDIGT"));
    // Three entries end in row 1, which leaves row 2 free for the check box. The row is fixed, so
    // a fifth entry would collide with it.
    static_cast<QGridLayout*>(status->layout())->addWidget(erledigt, 2, 0, 1, 2);
    l->addWidget(status, 4, 0, 1, 2);
    return page;
}

} // namespace kh
