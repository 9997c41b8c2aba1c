#pragma once
// The master-data part of the program: the master-data module (DMSTAMM) and
// the code-list module (DMBASIS) at their places in the start-up order, their
// hooks on the program's services, and the parameter window behind the menu.

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

class TDM_DB;

namespace kh {

class ProgramSession;
class TDMBASIS;
class TDMSTAMM;

// Creates the master-data module over the central data module, owned by
// owner; its failed posts show the program's database error texts.
QObject* createStammModule(QObject* owner, TDM_DB& dm);
// Creates the code-list module on the central data module's connection;
// the key of the mail password lives in the program directory.
QObject* createBasisModule(QObject* owner, TDM_DB& dm);

// Adds both modules to the start-up factories. They are created over DM_DB,
// which comes first in the order.
void addMasterDataModules(QHash<QString, std::function<QObject*(QObject*)>>& factories);

// The menu entry "Parameter" opens the parameter window over the two
// modules; closing it re-reads the parameters and the reports' company data.
void registerParameterWindow(TDMSTAMM& stamm, TDMBASIS& basis, TDM_DB& dm, ProgramSession& session);

// The menu entries "Hauptartikel", "Artikelpreise" and "Basisdaten" open their windows
// over the master-data module.
void registerMasterDataWindows(TDMSTAMM& stamm, TDMBASIS& basis, TDM_DB& dm);

// The database procedures of the master data (SET_EKPREISINHA), registered
// before the procedure catalogue fills in the names not written yet.
void registerMasterDataProcedures();

} // namespace kh
