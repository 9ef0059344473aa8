#pragma once
// A printed document as the typeset style draws it: its journal entry (what the page says)
// with the business's letterhead from the setup and its logo, LOGO.PNG in the data directory.
#include <cstdint>
#include <string>

#include "core/setup_record.hpp"
#include "journal/journal_store.hpp"
#include "platform/files.hpp"
#include "platform/printers/typeset_page.hpp"

namespace quirva {

TypesetPage typeset_page_for(const JournalEntry& entry, const SetupRecord& setup,
                             const DataDirectory& dir);

// Cents as shown on a typeset page: "1,234.50", "-12.50".
std::string typeset_money(std::int64_t cents);

// A rate kept as a fraction, as a percentage: 0.1 "10%", 0.0625 "6.25%".
std::string typeset_percent(double fraction);

}  // namespace quirva
