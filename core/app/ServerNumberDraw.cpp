#include "core/app/ServerNumberDraw.h"

#include "core/app/NumberProcedures.h"
#include "core/db/Connection.h"

#include <QCryptographicHash>
#include <QHash>
#include <QMutex>

namespace kh {

namespace {

QString sqlList(const QStringList& values)
{
    QStringList quoted;
    for (QString v : values)
        quoted << u'\'' + v.replace(u'\'', QLatin1String("''")) + u'\'';
    return quoted.join(QLatin1String(", "));
}

// The first free number from v_cand on in one target: the candidate itself
// (mostly, found by one index probe), or else the number after a taken one;
// past BIS (when set) it ends the search.
QString searchOf(const NumberTarget& t)
{
    const QString rowsOfRange = t.ofDirectionAndKind
        ? QStringLiteral(" AND %1 = p_typ AND %2 = p_art").arg(t.directionColumn, t.kindColumn)
        : QString();
    QString when = QStringLiteral("p_typ IN (%1)").arg(sqlList(t.types));
    if (!t.kind.isEmpty())
        when += QStringLiteral(" AND p_art = %1").arg(sqlList({t.kind}));
    return QStringLiteral(
               "      IF %1 THEN\n"
               "        v_targets := v_targets + 1;\n"
               "        IF to_regclass(%2) IS NOT NULL THEN\n"
               "          -- (a statement naming a missing table fails even where it is not run)\n"
               "          IF EXISTS (SELECT 1 FROM %3 WHERE %4 = v_cand%5) THEN\n"
               "            SELECT MIN(c.n) INTO v_cand FROM (SELECT v_cand AS n UNION ALL\n"
               "              SELECT %4::bigint + 1 FROM %3 WHERE %4 >= v_cand AND (r.bis <= 0 OR %4 <= r.bis)%5) c\n"
               "             WHERE (r.bis > 0 AND c.n > r.bis) OR NOT EXISTS (SELECT 1 FROM %3 WHERE %4 = c.n%5);\n"
               "          END IF;\n"
               "        END IF;\n"
               "      END IF;\n")
        .arg(when, sqlList({t.table}), t.table, t.numberColumn, rowsOfRange);
}

// The server's copy of drawNumberInProcess, statement for statement: the
// range row locked, the first number from max(LFD + 1, VON, 2) on that no
// target holds (all targets again until none moves it), 0 past BIS, LFD set
// to the number. Each statement reads what was committed before it ran, so
// the search sees every number the previous holder of the row wrote. The
// searches are written out per target from numberTargets(): static
// statements keep their plans, where a statement built at run time would be
// planned at every draw.
QString functionBody()
{
    QString searches;
    for (const NumberTarget& t : numberTargets())
        searches += searchOf(t);
    return QStringLiteral(
               "DECLARE\n"
               "  r record;\n"
               "  v_cand bigint;\n"
               "  v_before bigint;\n"
               "  v_targets integer;\n"
               "BEGIN\n"
               "  IF p_typ = '' THEN RETURN 0; END IF;\n"
               "  SELECT typ, art, COALESCE(von, 0) AS von, COALESCE(bis, 0) AS bis, COALESCE(lfd, 0) AS lfd INTO r\n"
               "    FROM nummernneu\n"
               "   WHERE UPPER(TRIM(typ)) = p_typ AND (p_typ IN (%1) OR UPPER(TRIM(COALESCE(art, ''))) = p_art)\n"
               "   ORDER BY art LIMIT 1 FOR UPDATE;\n"
               "  IF NOT FOUND THEN RETURN 0; END IF;\n"
               "  v_cand := GREATEST(r.lfd + 1, r.von, 2);\n"
               "  LOOP\n"
               "      v_before := v_cand;\n"
               "      v_targets := 0;\n"
               "%2"
               "      EXIT WHEN v_cand = v_before OR v_targets <= 1;\n"
               "  END LOOP;\n"
               "  IF r.bis > 0 AND v_cand > r.bis THEN RETURN 0; END IF;\n"
               "  IF r.art IS NULL THEN\n"
               "    UPDATE nummernneu SET lfd = v_cand WHERE typ = r.typ AND art IS NULL;\n"
               "  ELSE\n"
               "    UPDATE nummernneu SET lfd = v_cand WHERE typ = r.typ AND art = r.art;\n"
               "  END IF;\n"
               "  RETURN v_cand;\n"
               "END\n")
        .arg(sqlList(typesOfAnyKind()), searches);
}

struct ServerFunction
{
    QString name;
    QString installed;  // the query that tells whether the server has it
    QString install;
    QString draw;
};

// The name carries a digest of the body: a changed rule is a new function,
// never an old body under the name a program expects.
const ServerFunction& serverFunction()
{
    static const ServerFunction f = [] {
        const QString body = functionBody();
        ServerFunction s;
        s.name = QStringLiteral("_kh_get_nummer_")
            + QString::fromLatin1(QCryptographicHash::hash(body.toUtf8(), QCryptographicHash::Sha1).toHex().left(12));
        const QString signature = s.name + QStringLiteral("(text,text)");
        s.installed = QStringLiteral("SELECT to_regprocedure('%1') IS NOT NULL").arg(signature);
        // Installers queue on a transaction lock of their own class ("KN").
        s.install = QStringLiteral(
                        "DO $install$ BEGIN\n"
                        "IF to_regprocedure('%1') IS NULL THEN\n"
                        "  PERFORM pg_advisory_xact_lock(19278, 1);\n"
                        "  BEGIN\n"
                        "    CREATE FUNCTION %2(p_typ text, p_art text) RETURNS bigint LANGUAGE plpgsql VOLATILE AS $body$\n"
                        "%3"
                        "$body$;\n"
                        "  EXCEPTION WHEN duplicate_function OR unique_violation THEN\n"
                        "    NULL; -- another program installed it at the same moment\n"
                        "  END;\n"
                        "END IF;\n"
                        "END $install$")
                        .arg(signature, s.name, body);
        s.draw = QStringLiteral("SELECT %1(?, ?)").arg(s.name);
        return s;
    }();
    return f;
}

// Connections (by their session, new at every open) that found the function.
QMutex installedMutex;
QHash<const kh::db::Connection*, qint64> installedFor;

void ensureInstalled(kh::db::Connection& conn)
{
    {
        QMutexLocker lock(&installedMutex);
        if (installedFor.value(&conn) == conn.sessionId())
            return;
    }
    const ServerFunction& f = serverFunction();
    if (!conn.selectValue(f.installed).toBool()) {
        conn.execScript(f.install);
        // Made inside a transaction, the function goes when that rolls back:
        // it is asked for again until it stands on its own.
        if (conn.inTransaction())
            return;
    }
    QMutexLocker lock(&installedMutex);
    installedFor.insert(&conn, conn.sessionId());
}

} // namespace

QString serverNumberFunctionName()
{
    return serverFunction().name;
}

qint64 drawNumberOnServer(kh::db::Connection& conn, const QString& typ, const QString& art)
{
    ensureInstalled(conn);
    return conn.selectValue(serverFunction().draw, {typ, art}).toLongLong();
}

} // namespace kh
