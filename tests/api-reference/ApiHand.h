#pragma once

// The Arguments and Result cells of a member: from the signatures its row (or each of its forms) carries, or, for a
// member put on its class by hand without a row, from the signature it declares (JSB_DECLARE). A member written by
// hand that declares none shows only the counts it is chosen by; those are named for the check.
#include <string>
#include <vector>

#include "ApiForms.h"
#include "bindings/kit/jsb_kit_rows.h"

namespace api {

struct Cells {
    std::string arguments; // one line per form, joined by "<br>"
    std::string result;
};

// The cells of a member from its row: one line per form for overloads and constructors. The source lines of forms
// that carry no signature are appended to `undeclared`; their lines give only their counts.
Cells rowCells(const jsb::kit::Row &row, const se::MemberRecord &m, PageForms &forms, std::vector<int> &undeclared);
// The cells of a member its class recorded without a row: true with the forms of the signature it declares; false,
// with only the counts recorded, when it declares none. A static value is called by no one: true, and no cells.
bool handCells(const se::MemberRecord &m, PageForms &forms, Cells &out);

} // namespace api
