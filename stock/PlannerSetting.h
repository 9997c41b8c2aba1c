#pragma once
// A PostgreSQL planner setting for the statements of one scope: set when
// made, reset when gone; nothing on SQLite. For the stock statements over
// all lines whose plans the server gets wrong:
//  - enable_nestloop off for the stocktaking: its selection's bounds are
//    parameters and the group range an expression, so the planner guesses
//    one article where there are thousands and joins the movement sums per
//    article by a nested loop that sums all lines again for each article
//    (hours for 50,000 articles); hash and merge joins sum them once;
//  - jit off for the movement sums: compiling their expressions costs more
//    than it saves over a million lines (a fifth of the statement's time).

namespace kh::db { class Connection; }

namespace kh {

class PlannerSetting
{
public:
    // setting and value are program text, never input.
    PlannerSetting(kh::db::Connection& conn, const char* setting, const char* value);
    ~PlannerSetting();
    PlannerSetting(const PlannerSetting&) = delete;
    PlannerSetting& operator=(const PlannerSetting&) = delete;

private:
    kh::db::Connection& m_conn;
    const char* m_setting;
    bool m_on;
};

} // namespace kh
