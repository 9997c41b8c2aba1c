// RWE records refuse a value holding their separator wherever it comes in,
// and give the record up: the buffer ends where the record began.
#include "exchange/khedi/edi/TDMEDI.h"

#include "core/base/RecordLayout.h"
#include "core/db/Connection.h"

#include <gtest/gtest.h>

#include <functional>

namespace kh::khedi {
namespace {

EdiBeleg beleg()
{
    EdiBeleg b;
    b.kennzeichen = QStringLiteral("V");
    b.belegart = QStringLiteral("R");
    b.nummer = 100;
    b.adressnr = 10102;
    b.datum = QDate(2026, 12, 1);
    b.liefdat = QDate(2026, 11, 30);
    b.iln = QStringLiteral("4388410000008");
    b.lName1 = QStringLiteral("Frischmarkt Süd");
    return b;
}

EdiPosition position()
{
    EdiPosition p;
    p.posnr = 1;
    p.posart = QStringLiteral("A");
    p.hauptartikel = QStringLiteral("APF");
    p.bezeichnung = QStringLiteral("Äpfel Elstar");
    p.menge = 10;
    p.stsatz = 7;
    return p;
}

TEST(EdiRweRefusal, ASeparatorInAValueGivesTheRecordUp)
{
    struct Case
    {
        const char* what;
        std::function<void(EdiBeleg&, EdiPosition&, EdiRunParams&)> change;
        bool header;         // refused in RWEKopf, else in RWEPosition
        const char* field;   // the field named in the error
    };
    const Case cases[] = {
        {"delivery name, first characters", [](EdiBeleg& b, EdiPosition&, EdiRunParams&) { b.lName1 = QStringLiteral(";Markt"); }, true, "3"},
        {"delivery name, after sixteen characters",
         [](EdiBeleg& b, EdiPosition&, EdiRunParams&) { b.lName1 = QStringLiteral("Frischmarkt Süd Filiale; Nord"); }, true, "3"},
        {"order number", [](EdiBeleg& b, EdiPosition&, EdiRunParams&) { b.auftrag = QStringLiteral("A;1"); }, true, "9"},
        {"date format of the run",
         [](EdiBeleg&, EdiPosition&, EdiRunParams& p) { p.dateFormat = QStringLiteral("dd;MM;yyyy"); }, true, "8"},
        {"description", [](EdiBeleg&, EdiPosition& p, EdiRunParams&) { p.bezeichnung = QStringLiteral("Bananen; lose"); }, false, "3"},
        {"main article, last character", [](EdiBeleg&, EdiPosition& p, EdiRunParams&) { p.hauptartikel = QStringLiteral("BAN;"); }, false, "4"},
    };
    for (const Case& c : cases) {
        db::Connection conn;
        TDMEDI dm(conn);
        dm.params.typ = QStringLiteral("RWE");
        dm.params.dateFormat = QStringLiteral("dd.MM.yyyy");
        dm.params.ilnRES = QStringLiteral("4012345000009");
        EdiBeleg b = beleg();
        EdiPosition p = position();
        c.change(b, p, dm.params);
        qsizetype before = 0;
        try {
            dm.RWEKopf(b);
            before = dm.SH_EDI.byteCount();
            dm.RWEPosition(p, b);
            ADD_FAILURE() << c.what << ": not refused";
        } catch (const LayoutError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Trennzeichen im Wert des Feldes ") + c.field) << c.what;
        }
        // What stays are whole records: a refused 120 record leaves the 100
        // record before it; a refused line leaves the header as it was.
        EXPECT_TRUE(dm.SH_EDI.bytes().isEmpty() || dm.SH_EDI.bytes().endsWith("\r\n")) << c.what;
        if (!c.header) {
            EXPECT_EQ(dm.SH_EDI.byteCount(), before) << c.what;
        }
        EXPECT_FALSE(dm.SH_EDI.bytes().contains(QByteArrayView(c.header ? "120;" : "200;"))) << c.what;
    }
}

} // namespace
} // namespace kh::khedi
