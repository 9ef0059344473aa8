// A customer export opened and saved by a real spreadsheet, LibreOffice Calc with the
// settings a user gets when nothing is chosen, imports back as it was: the spreadsheet
// turns the ZIP code 02110 into the number 2110 and drops the zeros, and the import gives
// them back.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/tmux.hpp"
#include "tests/program_run.hpp"
#include "tests/test_support.hpp"

namespace quirva {
namespace {

using testing::run_within;
using testing::TempDir;

bool libreoffice_available() {
    return e2e::run_command({"soffice", "--version"}).status == 0;
}

TEST(SpreadsheetRoundTrip, LibreOfficeSavedExportImportsBackWithEveryZip) {
    if (!libreoffice_available()) {
        GTEST_SKIP() << "LibreOffice is not installed: install libreoffice-calc-nogui "
                        "(tools/install-deps test)";
    }
    TempDir dir;
    const std::string data = (dir.path() / "data").string();
    ASSERT_EQ(run_within({"--init", data}).status, 0);
    dir.write("customers.csv",
              "code,name,addr,city,opt,zip\r\n"
              "BOS01,HUB SUPPLY,1 STATE ST,\"BOSTON, MA\",,02110\r\n"
              "IRS01,INTERNAL REVENUE,PO BOX 1,\"HOLTSVILLE, NY\",,00501\r\n"
              "HOB01,HOBOKEN CAFÉ,2 RIVER ST,\"HOBOKEN, NJ\",,07030-1234\r\n"
              "SJU01,SEÑOR MÜLLER,3 CALLE SOL,\"SAN JUAN, PR\",,00601-0001\r\n"
              "SPR01,=SUM(1),12 OAK LANE,\"SPRINGFIELD, IL\",,62701\r\n");
    ASSERT_EQ(run_within({"--dir", data, "--import", (dir.path() / "customers.csv").string(),
                          "--into", "CUST1"})
                  .status,
              0);
    const std::string record_file = dir.read("data/CUST1");

    testing::ProgramRun exported = run_within({"--dir", data, "--export", "CUST1"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    ASSERT_NE(exported.out.find(",02110\r\n"), std::string::npos) << exported.out;
    dir.write("export.csv", exported.out);

    // Opened and saved again as CSV, as a user does with File, Open and Save.
    e2e::CommandResult saved = e2e::run_command(
        {"soffice", "-env:UserInstallation=file://" + (dir.path() / "profile").string(),
         "--headless", "--convert-to", "csv", "--outdir", (dir.path() / "saved").string(),
         (dir.path() / "export.csv").string()});
    ASSERT_EQ(saved.status, 0) << saved.output;
    const std::string resaved = dir.read("saved/export.csv");
    // What the spreadsheet made of the ZIP codes: numbers without their zeros.
    EXPECT_NE(resaved.find(",2110\n"), std::string::npos) << resaved;
    EXPECT_NE(resaved.find(",501\n"), std::string::npos) << resaved;

    testing::ProgramRun back = run_within(
        {"--dir", data, "--import", (dir.path() / "saved/export.csv").string(), "--into", "CUST1"});
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_NE(back.out.find("0 records replaced, 0 added, 5 left as they were"), std::string::npos)
        << back.out;
    EXPECT_NE(back.out.find("2 ZIP codes of fewer than 5 digits were given their leading zeros"),
              std::string::npos)
        << back.out;
    EXPECT_EQ(dir.read("data/CUST1"), record_file);
}

}  // namespace
}  // namespace quirva
