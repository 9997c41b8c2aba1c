#include "documents/rules/DocumentTotals.h"

#include "documents/rules/DocumentCodes.h"

#include "core/app/ErrorTags.h"
#include "core/base/Money.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetGuards.h"

#include <atomic>
#include <vector>

namespace kh {

using kh::db::DataSet;
using kh::db::Field;
using kh::db::FieldType;

namespace {

std::atomic<int> g_articleLineCount{0};

QChar firstChar(const QString& s) { return s.isEmpty() ? QChar() : s.at(0).toUpper(); }

// Text lines and lines without a kind count nowhere.
bool countsInTotals(QChar posart)
{
    const std::optional<Posart> k = fromStored<Posart>(QString(posart));
    return k && *k != Posart::Text;
}

// While the totals read the lines: no grid updates, no recalculation of the
// edit buffer; both come back however the scan ends.
class ScanGuard
{
public:
    explicit ScanGuard(DataSet& ds)
        : m_controls(ds)
        , m_ds(ds)
        , m_autoCalc(ds.autoCalcFields())
    {
        m_ds.setAutoCalcFields(false);
    }
    ~ScanGuard() { m_ds.setAutoCalcFields(m_autoCalc); }
    ScanGuard(const ScanGuard&) = delete;
    ScanGuard& operator=(const ScanGuard&) = delete;

private:
    kh::db::ControlsDisabled m_controls;
    DataSet& m_ds;
    bool m_autoCalc;
};

int fieldIndex(DataSet& ds, const QString& name)
{
    return ds.FieldByName(name).index();
}

int optionalFieldIndex(DataSet& ds, const QString& name)
{
    const Field* f = ds.FindField(name);
    return f ? f->index() : -1;
}

double toNumber(const QVariant& v)
{
    if (v.isNull())
        return 0;
    if (v.metaType() == QMetaType::fromType<Currency>())
        return v.value<Currency>().toDouble();
    return v.toDouble();
}

// Where the line columns the totals read sit in the lines dataset.
struct LineColumns
{
    explicit LineColumns(DataSet& lines)
        : posart(fieldIndex(lines, QStringLiteral("BP_POSART")))
        , art(fieldIndex(lines, QStringLiteral("BP_ART")))
        , kartAnzahl(fieldIndex(lines, QStringLiteral("BP_KART_ANZAHL")))
        , menge(fieldIndex(lines, QStringLiteral("BP_MENGE")))
        , preisart(fieldIndex(lines, QStringLiteral("BP_PREISART")))
        , stsatz(fieldIndex(lines, QStringLiteral("BP_STSATZ")))
        , warenwert(fieldIndex(lines, QStringLiteral("BP_WARENWERT")))
        , netto(fieldIndex(lines, QStringLiteral("BP_NETTO")))
        , ekpreis(fieldIndex(lines, QStringLiteral("BP_EKPREIS")))
        , mwst(optionalFieldIndex(lines, QStringLiteral("BP_MWST")))
    {
    }
    int posart, art, kartAnzahl, menge, preisart, stsatz, warenwert, netto, ekpreis, mwst;
};

// Reads row r through read(row, field index).
template<class Read>
TotalsLine readTotalsLine(const LineColumns& c, int r, Read&& read)
{
    TotalsLine l;
    l.posart = firstChar(read(r, c.posart).toString());
    if (!countsInTotals(l.posart))
        return l;
    l.art = firstChar(read(r, c.art).toString());
    l.kartAnzahl = toNumber(read(r, c.kartAnzahl));
    l.menge = toNumber(read(r, c.menge));
    l.preisart = int(toNumber(read(r, c.preisart)));
    l.stsatz = toNumber(read(r, c.stsatz));
    l.warenwert = Currency::fromVariant(read(r, c.warenwert));
    l.netto = Currency::fromVariant(read(r, c.netto));
    l.ekpreis = Currency::fromVariant(read(r, c.ekpreis));
    if (fromStored<Posart>(QString(l.posart)) == Posart::Deposit && c.mwst >= 0) {
        const QVariant m = read(r, c.mwst);
        if (!m.isNull())
            l.mwst = toNumber(m);
    }
    return l;
}

// Reads the stored lines straight from the fetched rows: the scan runs after
// every line post, over documents of thousands of lines. The current row of a
// dataset being edited and calculated fields go through the dataset.
class StoredLines
{
public:
    explicit StoredLines(DataSet& ds)
        : m_ds(ds)
        , m_store(ds.rowStore())
    {
        int dataFields = 0;
        for (int i = 0; i < ds.fieldCount(); ++i)
            if (!ds.fields(i).isCalculated())
                ++dataFields;
        m_keyCells = m_store.stride() - dataFields;
        m_editRow = ds.isEditing() ? ds.currentRow() : -1;
    }

    // Prefetches the cells of row r that the totals read.
    void prefetch(int r, const LineColumns& c) const
    {
        if (r >= m_ds.fetchedRowCount() || r == m_editRow)
            return;
        const Cell* row = m_store.row(r) + m_keyCells;
        for (int f : {c.posart, c.kartAnzahl, c.ekpreis, c.stsatz, c.warenwert})
            __builtin_prefetch(row + f);
    }

    TotalsLine read(int r, const LineColumns& c)
    {
        if (r == m_editRow) {
            auto viaDataSet = [this](int row, int f) { return m_ds.valueAt(row, f); };
            return readTotalsLine(c, r, viaDataSet);
        }
        const Cell* row = m_store.row(r) + m_keyCells;
        TotalsLine l;
        l.posart = firstCharOf(row[c.posart]);
        if (!countsInTotals(l.posart))
            return l;
        l.art = firstCharOf(row[c.art]);
        l.kartAnzahl = number(row[c.kartAnzahl]);
        l.menge = number(row[c.menge]);
        l.preisart = int(number(row[c.preisart]));
        l.stsatz = number(row[c.stsatz]);
        l.warenwert = money(row[c.warenwert]);
        l.netto = money(row[c.netto]);
        l.ekpreis = money(row[c.ekpreis]);
        if (fromStored<Posart>(QString(l.posart)) == Posart::Deposit && c.mwst >= 0) {
            const QVariant m = m_ds.valueAt(r, c.mwst);
            if (!m.isNull())
                l.mwst = toNumber(m);
        }
        return l;
    }

private:
    using Cell = kh::db::detail::Cell;
    using RowStore = kh::db::detail::RowStore;

    QChar firstCharOf(const Cell& cell) const
    {
        if (cell.kind() == Cell::Text)
            return cell.len() > 0 && static_cast<unsigned char>(cell.p[0]) < 0x80 ? QChar(QLatin1Char(cell.p[0])).toUpper()
                                                                                : firstChar(RowStore::text(cell));
        return firstChar(m_store.value(cell).toString());
    }
    double number(const Cell& cell) const
    {
        switch (cell.kind()) {
        case Cell::Null: return 0;
        case Cell::Float: return cell.d;
        case Cell::Int:
        case Cell::Bool: return double(cell.i);
        case Cell::Money: return RowStore::money(cell).toDouble();
        default: return toNumber(m_store.value(cell));
        }
    }
    Currency money(const Cell& cell) const
    {
        switch (cell.kind()) {
        case Cell::Null: return {};
        case Cell::Money: return RowStore::money(cell);
        case Cell::Float: return Currency::fromNumber(cell.d, Rounding::HalfAway, 4);
        case Cell::Int: return Currency::fromInt(cell.i);
        default: return Currency::fromVariant(m_store.value(cell));
        }
    }

    DataSet& m_ds;
    const RowStore& m_store;
    int m_keyCells = 0;
    int m_editRow = -1;
};

// Slot of a non-zero rate: the first slot with that rate or still free; -1 when all four are taken.
int slotFor(const std::array<double, 5>& rates, double rate)
{
    for (int i = 1; i <= 4; ++i)
        if (rates[size_t(i)] == rate || rates[size_t(i)] == 0)
            return i;
    return -1;
}

// The sums of a document's first lines as last rebuilt. A line post appends
// its line (and a deposit line) behind the others: the next rebuild then adds
// just the new lines to these sums, in the order a full walk would, so the
// result is the same to the last bit. Any other change of the rows (an edit,
// a deletion, a new read, another order or document) gives the lines another
// revision, and the calculated values of deposit lines depend on the header
// only through BE_BUTTON, which is kept with the sums.
struct TotalsPrefix
{
    const DataSet* lines = nullptr;
    quint64 revision = 0;
    int rows = 0;
    QVariant button;
    DocumentTotals totals;

    bool covers(const DataSet& ds) const
    {
        return lines == &ds && revision == ds.rowsRevision() && rows <= ds.fetchedRowCount();
    }
};

thread_local TotalsPrefix t_prefix;

QVariant buttonOf(DataSet& header)
{
    const Field* f = header.FindField(QStringLiteral("BE_BUTTON"));
    return f ? f->value() : QVariant();
}

// The header columns the totals write, in the order they are written; the
// names are made once. The last five need not be in the header.
enum HeaderColumn {
    StSatz1, StSatz2, StSatz3, StSatz4,
    Netto0, Netto1, Netto2, Netto3, Netto4,
    Netto, Brutto, Kolli, Warenwert,
    Pfandwert, Nettowarenwert, Pfandsteuer, Nkwert, Ekwert,
    HeaderColumns
};
constexpr int FirstOptionalColumn = Pfandwert;

const std::array<QString, HeaderColumns>& headerColumnNames()
{
    static const std::array<QString, HeaderColumns> names = {
        QStringLiteral("BE_STSATZ1"), QStringLiteral("BE_STSATZ2"), QStringLiteral("BE_STSATZ3"),
        QStringLiteral("BE_STSATZ4"), QStringLiteral("BE_NETTO0"),  QStringLiteral("BE_NETTO1"),
        QStringLiteral("BE_NETTO2"),  QStringLiteral("BE_NETTO3"),  QStringLiteral("BE_NETTO4"),
        QStringLiteral("BE_NETTO"),   QStringLiteral("BE_BRUTTO"),  QStringLiteral("BE_KOLLI"),
        QStringLiteral("BE_WARENWERT"), QStringLiteral("BE_PFANDWERT"), QStringLiteral("BE_NETTOWARENWERT"),
        QStringLiteral("BE_PFANDSTEUER"), QStringLiteral("BE_NKWERT"), QStringLiteral("BE_EKWERT")};
    return names;
}

bool sameValue(const Field& f, const QVariant& v)
{
    if (f.isNull())
        return false;
    if (v.metaType() == QMetaType::fromType<Currency>())
        return f.asCurrency() == v.value<Currency>();
    if (f.type() == FieldType::Currency)
        return f.asCurrency() == Currency::fromNumber(v.toDouble(), Rounding::HalfAway, 4);
    return f.asFloat() == v.toDouble();
}

} // namespace

QString fifthVatRateMessage()
{
    return QStringLiteral("Mehr als vier Steuersätze sind in einem Beleg nicht möglich !");
}

// --- plain totals -----------------------------------------------------------------------

void DocumentTotals::add(const TotalsLine& line)
{
    const std::optional<Posart> k = fromStored<Posart>(QString(line.posart));
    if (!countsInTotals(line.posart))
        return;
    int slot = 0;
    if (line.stsatz != 0) {
        slot = slotFor(slotSatz, line.stsatz);
        if (slot < 0)
            throw TaggedError(fifthVatRateMessage());
    }
    if (k == Posart::Article) {
        ++articleLines;
        if (line.art.toUpper() == u'K') {
            nkwert += line.warenwert;
        } else {
            kolli += line.kartAnzahl;
            nettowarenwert += line.warenwert;
            ekwert += line.ekpreis.times(line.preisart != 0 ? line.menge : line.kartAnzahl, Rounding::HalfEven, 4);
        }
    } else if (k == Posart::Deposit) {
        pfandwert += line.netto;
        if (line.mwst)
            pfandsteuer += Currency::fromNumber(*line.mwst, Rounding::HalfEven, 4);
    }
    slotSatz[size_t(slot)] = slot == 0 ? 0 : line.stsatz;
    slotNetto[size_t(slot)] += line.netto;
    warenwert += line.warenwert;
}

Currency slotVat(Currency netto, double satz)
{
    return vatOf(netto, satz);
}

Currency DocumentTotals::netto() const
{
    Currency sum;
    for (const Currency& n : slotNetto)
        sum += n;
    return sum;
}

Currency DocumentTotals::steuer(int slot) const
{
    if (slot < 1 || slot > 4)
        return {};
    return slotVat(slotNetto[size_t(slot)], slotSatz[size_t(slot)]);
}

Currency DocumentTotals::brutto() const
{
    Currency sum = netto();
    for (int i = 1; i <= 4; ++i)
        sum += steuer(i);
    return sum;
}

// --- the routines on the datasets -----------------------------------------------------------

void UpdateBelegWerte(int force, DataSet& header, DataSet& lines)
{
    DocumentTotals t;
    // The calculated line fields depend on the header as well (BE_BUTTON
    // decides which deductions a line carries): what the lines still hold
    // from before a header change would give the totals of the old header.
    lines.refreshCalculatedFields();
    {
        ScanGuard guard(lines);
        const LineColumns cols(lines);
        lines.fetchAll();
        StoredLines stored(lines);
        const int n = lines.fetchedRowCount();
        // A line in edit is read from its buffer: then every line is summed.
        const bool keep = !lines.isEditing();
        const QVariant button = buttonOf(header);
        int from = 0;
        if (keep && force == 0 && t_prefix.covers(lines) && t_prefix.button == button) {
            t = t_prefix.totals;
            from = t_prefix.rows;
        }
        for (int r = from; r < n; ++r) {
            stored.prefetch(r + 4, cols);
            t.add(stored.read(r, cols));
        }
        g_articleLineCount = t.articleLines;
        if (keep)
            t_prefix = TotalsPrefix{&lines, lines.rowsRevision(), n, button, t};
        else
            t_prefix = TotalsPrefix{};
    }

    const auto money = [](Currency c) { return QVariant::fromValue(c); };
    std::array<QVariant, HeaderColumns> values;
    for (int i = 1; i <= 4; ++i)
        values[size_t(StSatz1 + i - 1)] = QVariant(t.slotSatz[size_t(i)]);
    for (int i = 0; i <= 4; ++i)
        values[size_t(Netto0 + i)] = money(t.slotNetto[size_t(i)]);
    values[Netto] = money(t.netto());
    values[Brutto] = money(t.brutto());
    values[Kolli] = QVariant(t.kolli);
    values[Warenwert] = money(t.warenwert);
    values[Pfandwert] = money(t.pfandwert);
    values[Nettowarenwert] = money(t.nettowarenwert);
    values[Pfandsteuer] = money(t.pfandsteuer);
    values[Nkwert] = money(t.nkwert);
    values[Ekwert] = money(t.ekwert);

    const std::array<QString, HeaderColumns>& names = headerColumnNames();
    std::array<std::pair<Field*, const QVariant*>, HeaderColumns> targets{};
    int targetCount = 0;
    bool changed = force == 1;
    for (int c = 0; c < HeaderColumns; ++c) {
        Field* f = c >= FirstOptionalColumn ? header.FindField(names[size_t(c)]) : &header.FieldByName(names[size_t(c)]);
        if (!f)
            continue;
        targets[size_t(targetCount++)] = {f, &values[size_t(c)]};
        if (!changed && !sameValue(*f, values[size_t(c)]))
            changed = true;
    }
    if (!changed)
        return;
    if (!header.isEditing())
        header.Edit();
    // The header's calculated fields are computed once all totals are in,
    // not again after each of them.
    kh::db::withCalculationsHeld(header, [&] {
        for (int c = 0; c < targetCount; ++c)
            targets[size_t(c)].first->setValue(*targets[size_t(c)].second);
    });
    header.Post();
}

void UpdateCalcWerte(DataSet& header, const DocumentRulesContext& ctx)
{
    static const std::array<QString, 4> steuer = {QStringLiteral("BE_STEUER1"), QStringLiteral("BE_STEUER2"),
                                                  QStringLiteral("BE_STEUER3"), QStringLiteral("BE_STEUER4")};
    const std::array<QString, HeaderColumns>& names = headerColumnNames();
    Currency gesamt;
    for (int i = 1; i <= 4; ++i) {
        Field* f = header.FindField(steuer[size_t(i - 1)]);
        const Currency vat = slotVat(header.FieldByName(names[size_t(Netto0 + i)]).asCurrency(),
                                     header.FieldByName(names[size_t(StSatz1 + i - 1)]).asFloat());
        gesamt += vat;
        if (f)
            f->setAsCurrency(vat);
    }
    if (Field* f = header.FindField(QStringLiteral("BE_STGESAMT")); f)
        f->setAsCurrency(gesamt);

    if (Field* erloes = header.FindField(QStringLiteral("BE_ERLOES"))) {
        const Currency nettowarenwert = header.FieldByName(QStringLiteral("BE_NETTOWARENWERT")).asCurrency();
        const Currency e = nettowarenwert - header.FieldByName(QStringLiteral("BE_EKWERT")).asCurrency();
        erloes->setAsCurrency(e);
        Field* proz = header.FindField(QStringLiteral("BE_ERLPROZ"));
        if (proz && !nettowarenwert.isZero())
            proz->setAsCurrency(ExactAmount(e).times(100).dividedBy(nettowarenwert).rounded(Rounding::HalfEven, 4));
    }

    if (Field* eur = header.FindField(QStringLiteral("BE_BRUTTO_EUR"))) {
        try {
            const DocumentCurrency cur = documentCurrencyOf(header);
            if (cur.factor != 0)
                eur->setAsCurrency(documentToHome(header.FieldByName(QStringLiteral("BE_BRUTTO")).asCurrency(), cur,
                                                  ctx.hauswaehrungFaktor));
        } catch (const std::exception&) {
            // A header that cannot be converted shows no home-currency gross.
        }
    }
}

int GetAnzahlInBeleg(DataSet& lines, int& count)
{
    ScanGuard guard(lines);
    const int posart = fieldIndex(lines, QStringLiteral("BP_POSART"));
    lines.fetchAll();
    const int n = lines.fetchedRowCount();
    int c = 0;
    for (int r = 0; r < n; ++r)
        if (fromStored<Posart>(lines.valueAt(r, posart).toString()) == Posart::Article)
            ++c;
    count = c;
    g_articleLineCount = c;
    return c;
}

int articleLineCount()
{
    return g_articleLineCount;
}

void checkVatRateSlots(DataSet& lines)
{
    const int stsatz = fieldIndex(lines, QStringLiteral("BP_STSATZ"));
    const int posart = fieldIndex(lines, QStringLiteral("BP_POSART"));
    std::array<double, 5> rates{};
    const auto take = [&](const QVariant& kind, const QVariant& rate) {
        const QChar k = firstChar(kind.toString());
        const double r = toNumber(rate);
        if ((k != u'A' && k != u'P' && k != u'U') || r == 0)
            return;
        const int slot = slotFor(rates, r);
        if (slot < 0)
            throw TaggedError(fifthVatRateMessage());
        rates[size_t(slot)] = r;
    };
    // The other lines as stored: the row being edited counts with its new
    // values only, a row being inserted comes on top of all stored ones.
    const auto& store = lines.rowStore();
    int dataFields = 0;
    for (int i = 0; i < lines.fieldCount(); ++i)
        if (!lines.fields(i).isCalculated())
            ++dataFields;
    const int keyCells = store.stride() - dataFields;
    const int skip = lines.State() == kh::db::DataSetState::Edit ? lines.currentRow() : -1;
    lines.fetchAll();
    // A new line beside rows whose sums were rebuilt: their rates are the
    // slots, in the order a walk finds them; only rows appended since are read.
    int from = 0;
    if (skip < 0 && t_prefix.covers(lines)) {
        rates = t_prefix.totals.slotSatz;
        from = t_prefix.rows;
    }
    for (int r = from; r < lines.fetchedRowCount(); ++r)
        if (r != skip)
            take(store.value(r, keyCells + posart), store.value(r, keyCells + stsatz));
    if (lines.isEditing())
        take(lines.fields(posart).value(), lines.fields(stsatz).value());
}

} // namespace kh
