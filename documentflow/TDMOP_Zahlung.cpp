// The payments data module: booking, the automatic full payment, deleting a
// payment, and the open amount derived again after the sums change.
#include "documentflow/TDMOP.h"

#include "documents/rules/DocumentLocks.h"
#include "documents/StockRules.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/db/Connection.h"
#include "core/db/DataSetGuards.h"
#include "core/db/DbError.h"
#include "core/db/Dialect.h"
#include "core/db/StoredProc.h"

#include <QtDebug>

#include <chrono>
#include <thread>

namespace kh {

namespace {

kh::db::Field& f(kh::db::DataSet& ds, const char* name)
{
    return ds.FieldByName(QString::fromLatin1(name));
}

bool uebergeben(kh::db::DataSet& za)
{
    return f(za, "ZA_KASSE").asBoolean() || f(za, "ZA_GEBUCHT").asBoolean() || f(za, "ZA_DTAUSOK").asBoolean();
}

// Reads the current row of ds again after a rolled-back transaction left
// the dataset with what the transaction wrote. A re-read that fails itself
// must not hide the error that led here.
void rereadCurrent(kh::db::DataSet& ds)
{
    try {
        if (!ds.Active())
            return;
        if (ds.isEditing())
            ds.Cancel();
        if (ds.IsEmpty())
            return;
        ds.Edit();   // an edit starts from the stored row
        ds.Cancel();
    } catch (const std::exception&) {
        try {
            if (ds.isEditing())
                ds.Cancel();
            ds.Refresh();
        } catch (const std::exception&) {
        }
    }
}

// Paid and deducted sums of the document in edit raised (or lowered) by a
// payment's; the open amount and the paid flag follow.
void applyPayment(kh::db::DataSet& beleg, Currency zahlbetrag, Currency abzug, const DocumentRulesContext& ctx)
{
    f(beleg, "BE_ZAHLBETRAG").setAsCurrency(f(beleg, "BE_ZAHLBETRAG").asCurrency() + zahlbetrag);
    f(beleg, "BE_SKBETRAG").setAsCurrency(f(beleg, "BE_SKBETRAG").asCurrency() + abzug);
    // Derived also when no paid sum remains: a deleted payment must leave
    // no document marked paid that still has an open amount.
    if (const std::optional<bool> erledigt = updateOpenAmount(beleg, ctx))
        f(beleg, "BE_ZAHLUNG").setValue(*erledigt);
}

// Locks the stored row of the current document against other writers until
// the transaction ends (SQLite: the write transaction already does).
void lockDocumentRow(kh::db::Connection& conn, kh::db::DataSet& beleg)
{
    if (conn.dialect().forUpdate().isEmpty())
        return;
    conn.selectValue(QStringLiteral("SELECT BE_LFDNR FROM BELEG WHERE BE_LFDNR = ?") + conn.dialect().forUpdate(),
                     {f(beleg, "BE_LFDNR").value()});
}

} // namespace

void TDMOP::NeueZahlung(kh::db::DataSet& zahlungen, kh::db::DataSet& beleg, kh::db::DataSet& adresse)
{
    zahlungen.Append();
    try {
        GB_SETZAHLUNG(zahlungen, beleg, adresse, ctx());
    } catch (...) {
        zahlungen.Cancel();
        throw;
    }
}

void TDMOP::bookInTransaction(kh::db::DataSet& zahlungen, kh::db::DataSet& beleg, bool fullAmount,
                              const std::function<void(kh::db::DataSet&)>& kopfRegel)
{
    if (!beleg.Active() || beleg.IsEmpty())
        throw TaggedError(QStringLiteral("keine Beleg vorhanden !"));
    // The edit takes the document's record lock and reads the stored row
    // under it; the lock is held until the post below has committed, so what
    // others booked meanwhile counts and nobody books past it. Another user
    // booking the same document holds it only for a moment: wait for him.
    for (int versuch = 1;; ++versuch) {
        try {
            beleg.Edit();
            break;
        } catch (const kh::db::DbError& e) {
            if (e.code() != kh::db::ErrorCode::RecordLocked || versuch >= 250)
                throw;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (fullAmount) {
        if (f(beleg, "BE_ZAHLUNG").asBoolean())
            throw TaggedError(QStringLiteral("Beleg bereits ausgeglichen !"));
        f(zahlungen, "ZA_ZAHLBETRAG").setAsCurrency(f(beleg, "BE_OP").asCurrency());
    }
    if (kopfRegel)
        kopfRegel(beleg);
    else
        applyPayment(beleg, f(zahlungen, "ZA_ZAHLBETRAG").asCurrency(), f(zahlungen, "ZA_SKBETRAG").asCurrency(), ctx());
    // The payment row is stored within the document's post: one transaction.
    const kh::db::DataSet::Handler eigener = beleg.AfterPost;
    beleg.AfterPost = [&](kh::db::DataSet& ds) {
        if (eigener)
            eigener(ds);
        zahlungen.Post();
    };
    try {
        beleg.Post();
    } catch (...) {
        beleg.AfterPost = eigener;
        throw;
    }
    beleg.AfterPost = eigener;
}

void TDMOP::ZahlungBuchen(kh::db::DataSet& zahlungen, kh::db::DataSet& beleg)
{
    ZahlungBuchen(zahlungen, beleg, {});
}

void TDMOP::ZahlungBuchen(kh::db::DataSet& zahlungen, kh::db::DataSet& beleg,
                          const std::function<void(kh::db::DataSet&)>& kopfRegel)
{
    if (!zahlungen.isEditing())
        return;
    beleg.CheckBrowseMode();
    try {
        bookInTransaction(zahlungen, beleg, false, kopfRegel);
    } catch (...) {
        // The row was stored but the transaction did not hold: it is gone again.
        if (!zahlungen.isEditing())
            try { zahlungen.Refresh(); } catch (const std::exception&) {}
        rereadCurrent(beleg);
        throw;
    }
    m_conn.flush();
}

void TDMOP::AutoZahlung(kh::db::DataSet& beleg, kh::db::DataSet& adresse, const QDate& datum, kh::db::DataSet& zahlungen)
{
    withTag(QStringLiteral("DOP-(40)"), [&] {
        beleg.CheckBrowseMode();
        NeueZahlung(zahlungen, beleg, adresse);
        const RecordDefaultsContext d = m_services.defaults ? m_services.defaults() : RecordDefaultsContext{};
        f(zahlungen, "ZA_DATUM").setValue(datum.isValid() ? datum : d.today());
        try {
            bookInTransaction(zahlungen, beleg, true);
        } catch (...) {
            if (zahlungen.isEditing())
                zahlungen.Cancel();
            else
                try { zahlungen.Refresh(); } catch (const std::exception&) {}
            rereadCurrent(beleg);
            throw;
        }
    });
}

MarkierteZahlung TDMOP::AutoZahlungMarkiert(kh::db::DataSet& beleg, kh::db::DataSet& adresse,
                                             const QList<OffenerPosten>& posten, const QDate& datum,
                                             kh::db::DataSet& zahlungen)
{
    MarkierteZahlung r;
    const RecordDefaultsContext d = m_services.defaults ? m_services.defaults() : RecordDefaultsContext{};
    const QDate tag = datum.isValid() ? datum : d.today();
    for (const OffenerPosten& p : posten) {
        try {
            // Marked in list order mostly: the next row is looked at before the list is searched.
            const auto here = [&] {
                return !beleg.Eof() && beleg.RecNo() > 0 && f(beleg, "BE_NUMMER").asInteger() == p.nummer
                    && f(beleg, "BE_BELEGART").asString().trimmed() == p.art;
            };
            bool found = here();
            if (!found && !beleg.Eof()) {
                beleg.Next();
                found = here();
            }
            if (!found && !beleg.Locate(QStringLiteral("BE_BELEGART;BE_NUMMER"), {p.art, p.nummer}))
                throw TaggedError(QStringLiteral("DOP-(40)") + QStringLiteral("Beleg %1 nicht gefunden").arg(p.nummer));
            AutoZahlung(beleg, adresse, tag, zahlungen);
            ++r.gebucht;
        } catch (const std::exception& e) {
            // Booked documents stay booked, each in its own transaction; the
            // rest is left for the user to look at.
            r.fehlerBeleg = p.nummer;
            QString text = errorMessage(e);
            if (text.startsWith(QLatin1String("DOP-(40)")))
                text = text.mid(8).trimmed();
            r.fehler = QStringLiteral("DOP-(40) %1: %2").arg(p.nummer).arg(text);
            break;
        }
    }
    if (r.gebucht > 0)
        m_conn.flush();
    return r;
}

bool TDMOP::ZahlungLoeschen(kh::db::DataSet& zahlungen)
{
    if (!zahlungen.Active() || zahlungen.IsEmpty())
        return false;
    if (!deleteAllowed(zahlungen))
        return false;
    // The document's record lock is held from before the delete until it has
    // committed: nobody books on sums the delete is about to change.
    m_belegSperre.Close();
    m_belegSperre.setParam(QStringLiteral("KZ"), f(zahlungen, "ZA_ART").asString().trimmed().toUpper() == u"L"
                                                     ? QStringLiteral("E")
                                                     : QStringLiteral("V"));
    m_belegSperre.setParam(QStringLiteral("ART"), f(zahlungen, "ZA_TYP").asString().trimmed());
    m_belegSperre.setParam(QStringLiteral("NR"), f(zahlungen, "ZA_BELEG").asInteger());
    m_belegSperre.setParam(QStringLiteral("ADR"), f(zahlungen, "ZA_ADRESSNR").asInteger());
    const auto release = [this] {
        try {
            m_belegSperre.Cancel();
            m_belegSperre.Close();
        } catch (const std::exception&) {
        }
    };
    m_guardsPassed = true;
    try {
        withTag(QStringLiteral("DOP-(24)"), [&] {
            m_belegSperre.Open();
            for (int versuch = 1; !m_belegSperre.IsEmpty(); ++versuch) {
                try {
                    m_belegSperre.Edit();
                    break;
                } catch (const kh::db::DbError& e) {
                    if (e.code() != kh::db::ErrorCode::RecordLocked || versuch >= 250)
                        throw;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        zahlungen.Delete();
    } catch (const kh::db::Abort&) {
        m_guardsPassed = false;
        release();
        return false;
    } catch (...) {
        m_guardsPassed = false;
        release();
        throw;
    }
    m_guardsPassed = false;
    release();
    return true;
}

bool TDMOP::deleteAllowed(kh::db::DataSet& za)
{
    // Refusals end the delete silently; the right check tells the user itself.
    if (!(m_services.userRecht && m_services.userRecht(6)))
        return false;
    return !uebergeben(za) || askYesNo(QStringLiteral("Zahlung bereits verbucht! - trotzdem löschen?"));
}

void TDMOP::beforePaymentDelete(kh::db::DataSet& za)
{
    if (!m_guardsPassed && !deleteAllowed(za))
        throw kh::db::Abort();
    withTag(QStringLiteral("DOP-(24)"), [&] {
        const QString art = f(za, "ZA_ART").asString().trimmed().toUpper();
        m_deleting = {art, f(za, "ZA_BELEG").asInteger()};
        // The payment's amounts come off its document in the delete's transaction.
        m_belegZuZahlung.Close();
        m_belegZuZahlung.setParam(QStringLiteral("KZ"), art == u"L" ? QStringLiteral("E") : QStringLiteral("V"));
        m_belegZuZahlung.setParam(QStringLiteral("ART"), f(za, "ZA_TYP").asString().trimmed());
        m_belegZuZahlung.setParam(QStringLiteral("NR"), f(za, "ZA_BELEG").asInteger());
        m_belegZuZahlung.setParam(QStringLiteral("ADR"), f(za, "ZA_ADRESSNR").asInteger());
        m_belegZuZahlung.Open();
        try {
            if (!m_belegZuZahlung.IsEmpty()) {
                lockDocumentRow(m_conn, m_belegZuZahlung);
                m_belegZuZahlung.Edit();
                applyPayment(m_belegZuZahlung, -f(za, "ZA_ZAHLBETRAG").asCurrency(), -f(za, "ZA_SKBETRAG").asCurrency(), ctx());
                m_belegZuZahlung.Post();
            }
        } catch (...) {
            if (m_belegZuZahlung.isEditing())
                m_belegZuZahlung.Cancel();
            m_belegZuZahlung.Close();
            throw;
        }
        m_belegZuZahlung.Close();
    });
}

void TDMOP::afterPaymentDelete(kh::db::DataSet&)
{
    const QString art = m_deleting.value(0).toString();
    const qint64 nummer = m_deleting.value(1).toLongLong();
    m_deleting.clear();
    // The protocol row is a record of the delete, not part of it: when it
    // cannot be written the delete stands and the failure is logged.
    try {
        kh::db::Transaction sp(m_conn, true);
        kh::db::StoredProc p(m_conn, QStringLiteral("SET_PROTOKOLL"));
        p.ParamByName(QStringLiteral("IUSER")).setValue(ctx().benutzer);
        p.ParamByName(QStringLiteral("IAKTION")).setValue(QStringLiteral("ERASE"));
        p.ParamByName(QStringLiteral("IBELEG")).setValue(nummer);
        p.ParamByName(QStringLiteral("ITEXT"))
            .setValue(art == u"L" ? QStringLiteral("Lieferantenzahlung gelöscht") : QStringLiteral("Kundenzahlung gelöscht"));
        p.ExecProc();
        sp.commit();
    } catch (const std::exception& e) {
        const QString text = QStringLiteral("ERASE %1: %2").arg(nummer).arg(errorMessage(e));
        if (m_services.logError)
            m_services.logError(text);
        else
            qWarning("%s", qPrintable(text));
    }
}

void TDMOP::OPNeuBerechnen(kh::db::DataSet& beleg)
{
    if (!beleg.Active())
        return;
    beleg.CheckBrowseMode();
    const DocumentRulesContext c = ctx();
    try {
        kh::db::ControlsDisabled still(beleg);
        // Each document on its own, read and stored under its record lock.
        for (beleg.First(); !beleg.Eof(); beleg.Next()) {
            beleg.Edit();
            applyPayment(beleg, Currency(), Currency(), c);
            beleg.Post();
        }
    } catch (...) {
        rereadCurrent(beleg);
        throw;
    }
    m_conn.flush();
}

void TDMOP::BelegZAInfoSpeichern(kh::db::DataSet& beleg)
{
    if (!beleg.isEditing())
        return;
    kh::db::Field& bezahlt = f(beleg, "BE_ZAHLUNG");
    const bool vorher = bezahlt.asBoolean();
    // As stored: a flag the user changed in this edit is the user's decision.
    const bool gespeichert = m_conn.selectValue(QStringLiteral("SELECT BE_ZAHLUNG FROM BELEG WHERE BE_LFDNR = ?"),
                                                {f(beleg, "BE_LFDNR").value()}).toBool();
    const bool vonHand = gespeichert != vorher;
    if (const std::optional<bool> erledigt = updateOpenAmount(beleg, ctx()))
        bezahlt.setValue(vonHand ? vorher : *erledigt);
    beleg.Post();
}

} // namespace kh
