#pragma once
// The lot data module as a module of the program: created at its place in
// the start-up order on the central data module's connection, drawing lot
// numbers through it, its pipelines known to the report globals.

#include <QObject>

namespace kh {

// Start-up factory of DMPOS; the application owns the result.
// Errors: the central data module is missing.
QObject* createPosModule(QObject* owner);

} // namespace kh
