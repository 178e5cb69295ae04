/*
 * Loads the shipped command list files through CCommandListFile and checks that each resulting
 * parameter set holds what its users ask for by name. The fixture points the program folder at the
 * build's copy before a list is loaded, then its Expect helpers take the loaded set and compare
 * names, page membership, index ranges and stored values. Both tests end by counting the stored
 * values and by writing the set as text, reading it back and writing it again. Anything the code
 * under test asks along the way collects in the fixture's questions object, and has to stay empty.
 */
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "parameters/CCommandListFile.h"
#include "parameters/CParameter.h"
#include "parameters/CParameters.h"
#include "parameters/CSortedList.h"
#include "platform/Files.h"
#include "tests/support/ScriptedQuestions.h"

namespace {

class ShippedLists : public testing::Test {
protected:
  // Load passes just a bare file name such as "KDV2x.QVC", so the folder has to be set before a
  // test body runs. TearDown sets it back to an empty string, because the setting outlives the
  // fixture object.
  void SetUp() override { platform::SetProgramFolder(QV_BUILD_PROGRAM_DIR); }
  void TearDown() override { platform::SetProgramFolder(""); }

  // Both checks are non-fatal, so a failed load still returns here and can hand back null. Callers
  // therefore assert on the pointer before they dereference it.
  std::unique_ptr<CParameters> Load(const std::string& family, const std::string& file) {
    auto set = CCommandListFile::Load(family, file, 0, nullptr);
    EXPECT_TRUE(questions.Texts().empty()) << file << ": " << (questions.Texts().empty() ? "" : questions.Texts()[0]);
    EXPECT_TRUE(set) << file;
    return set;
  }

  // The who text only labels the failure message. A missing name doesn't stop the loop, so one run
  // reports every name that is absent.
  void ExpectNames(const CParameters& set, const std::string& who, const std::vector<std::string>& names) {
    for (const std::string& name : names) EXPECT_TRUE(set.Find(name)) << who << " uses " << name;
  }

  // Every parameter on the page is one the page knows, and has a value to read.
  void ExpectPage(const CParameters& set, int page, const std::set<std::string>& known) {
    // This direction catches extras: a parameter that the file puts on the page but the expected
    // names lack.
    for (CParameter* p = set.GetFirst(); p; p = set.GetNext(p)) {
      if (!set.IsOnPage(p, page)) continue;
      EXPECT_TRUE(known.count(p->GetName())) << p->GetName() << " on page " << page;
      EXPECT_TRUE(p->HasValue()) << p->GetName() << " on page " << page;
    }
    // The reverse direction catches omissions. Together the two loops demand an exact match: for
    // page 6 with {"CB"}, a second parameter there fails above, and a CB that is not there fails
    // here.
    for (const std::string& name : known) EXPECT_TRUE(set.IsOnPage(set.Find(name), page)) << name << " on page " << page;
  }

  // The expected shape of an indexed parameter. Both bounds are indices in use, so {"R", kInteger,
  // 0, 499} describes 500 elements.
  struct Register {
    const char* name;
    int type;
    int first;
    int last;
  };
  void ExpectRegisters(const CParameters& set, const std::vector<Register>& registers) {
    for (const Register& r : registers) {
      CParameter* p = set.Find(r.name);
      // A missing register would be dereferenced below, so this leaves the helper at once. The
      // registers after it go unchecked, but the calling test carries on.
      ASSERT_TRUE(p) << r.name;
      EXPECT_TRUE(p->IsIndexed()) << r.name;
      EXPECT_EQ(p->GetType(), r.type) << r.name;
      EXPECT_EQ(p->GetFirstIndex(), r.first) << r.name;
      EXPECT_EQ(p->GetLastIndex(), r.last) << r.name;
    }
  }

  // What a setup transfer and the parameter-set text rely on.
  void ExpectStoredValuesUsable(const CParameters& set) {
    // Counts single values, not parameters: a plain parameter adds 1 and an indexed one adds its
    // whole range, so one plain parameter and one register with a range of 3 make 4.
    int values = 0;
    for (CParameter* p = set.GetFirst(); p; p = set.GetNext(p)) {
      // Tag 0 decides what belongs to the stored set. Parameters without it need no value or
      // limits here and stay out of the count.
      if (!p->HasTag(0)) continue;
      values += p->IsIndexed() ? p->GetIndexRange() : 1;
      EXPECT_TRUE(p->HasValue()) << p->GetName();
      if (p->GetType() != CParameter::kList) {
        EXPECT_TRUE(p->HasLimits()) << p->GetName();
      }
      if (p->IsIndexed()) {
        // The register must have no holes: with a range of 3 but entries for two indices, the
        // count would differ from the range.
        EXPECT_EQ(p->GetIndexCount(), p->GetIndexRange()) << p->GetName();
      }
    }
    CParameters copy(set);
    EXPECT_EQ(copy.GetPageCount(0), values) << "page 0 holds the whole set";
  }

  // The set is written, read into a second copy and written again, and the two texts must be
  // identical. The target starts with the same values, so a difference means that reading changed
  // or lost something. Only source is given the name "Shipped", so the target can know that name
  // just from the text.
  void ExpectSetTextRoundTrip(const CParameters& set) {
    CParameters source(set);
    source.SetName("Shipped");
    std::ostringstream text;
    source.WriteSetText(text, false);
    CParameters target(set);
    std::istringstream in(text.str());
    target.ReadSetText(in);
    std::ostringstream again;
    target.WriteSetText(again, false);
    EXPECT_EQ(again.str(), text.str());
    EXPECT_TRUE(questions.Texts().empty());
  }

  // Lives as long as one test, and nothing here empties it, so a text raised while loading also
  // fails the later round trip check.
  testing_support::ScriptedQuestions questions;
};

TEST_F(ShippedLists, KdvListHoldsEveryNameInUse) {
  auto set = Load("KDV2xx", "KDV2x.QVC");
  ASSERT_TRUE(set);
  ExpectNames(*set, "the driver", {"H", "GO", "RESET", "LIST", "LINE", "MO", "PROGRAM", "EP", "MS", "EXIT",
                                   "PROGSTAT", "SP", "SZ", "PR", "ADDR", "BAUD", "CHS", "MR", "SD"});
  ExpectNames(*set, "the operations", {"VE", "PPAR", "CHECKSUM", "R", "IP"});
  ExpectNames(*set, "the current-filter optimisation", {"TUNE4", "DATA", "VPAR", "MAXFREQ", "CB"});
  ExpectNames(*set, "the auto-tune", {"TUNE2", "TUNE3", "TTQ", "TDIR", "VFACTOR", "LOAD", "PR", "DATA", "CB"});
  ExpectNames(*set, "the recipe tuning", {"TUNE2", "TUNE3", "TTQ", "DATA", "CB", "MAXFREQ", "LOAD", "POL", "PR",
                                          "PPAR", "VPAR", "VFACTOR", "MS", "CP"});
  ExpectNames(*set, "the profile", {"STIME", "AC", "VM", "LOAD", "AP", "SCAN", "SCANSN", "SCANREL", "SCANDIST",
                                    "ARM", "FEM", "POL", "VFACTOR", "CB", "SZ", "ST"});
  ExpectNames(*set, "the motor setup wizard", {"MTEST", "POL", "CA", "CP", "PR", "INDEX", "CB", "MAXFREQ"});

  // These page lists are complete, so moving a parameter onto or off a page in the shipped file
  // means changing them too. A parameter may sit on several pages: STIME is on 5 and 9, HM on 8
  // and 101.
  ExpectPage(*set, 1, {"CHS", "ADDR", "MO", "DIF", "PIF", "POF", "PRM", "GEAR", "PM", "PE", "PES", "FEM", "FNEM", "VM",
                       "AC", "TQ", "ACH", "LOAD", "BIAS", "NLL", "PLL", "NL", "PL", "IN", "OUT", "INAL"});
  ExpectPage(*set, 2, {"KPHASE", "POFFSET", "HL", "HALL", "HOFFSET", "ET", "PR", "INDEX", "POL", "CA", "CP", "CGAIN",
                       "MAXFREQ", "INITTYPE", "IP"});
  ExpectPage(*set, 3, {"R"});
  ExpectPage(*set, 4, {"XA", "XV", "XP", "XR"});
  ExpectPage(*set, 5, {"CP", "STIME", "TDIR", "VFACTOR", "PPAR", "VPAR"});
  ExpectPage(*set, 6, {"CB"});
  ExpectPage(*set, 8, {"ZA", "ZV", "ZD", "ZM", "ZR", "HML", "HM"});
  ExpectPage(*set, 9, {"KP", "KI", "KD", "KF", "STIME"});
  ExpectPage(*set, 100, {"NL", "PL", "IN", "OUT"});
  ExpectPage(*set, 101, {"HM"});

  ExpectRegisters(*set, {{"R", CParameter::kInteger, 0, 499},
                         {"XA", CParameter::kInteger, 0, 63},
                         {"XV", CParameter::kInteger, 0, 63},
                         {"XP", CParameter::kInteger, 0, 63},
                         {"XR", CParameter::kInteger, 0, 63},
                         {"CB", CParameter::kInteger, 1, 32},
                         {"IP", CParameter::kInteger, 1, 9},
                         {"PPAR", CParameter::kDouble, 0, 29},
                         {"VPAR", CParameter::kDouble, 0, 29},
                         {"MS", CParameter::kInteger, 0, 2},
                         {"CHECKSUM", CParameter::kInteger, 1, 3},
                         {"DATA", CParameter::kInteger, 1, 201}});
  EXPECT_EQ(set->Find("PPAR")->GetDoubleAt(28), 0.0) << "element 28 set would demand a newer firmware";
  EXPECT_EQ(set->Find("LIST")->GetReplyText(), "ENDP");
  EXPECT_EQ(set->Find("ARM")->GetReplyText(), "ARM=");
  // This also keeps DATA out of tag 0 and off the pages listed above, since the checks for both
  // demand a value.
  EXPECT_FALSE(set->Find("DATA")->HasValue()) << "DATA is read by its deadline, never by a page";
  for (const char* slow : {"TUNE2", "TUNE3", "TUNE4", "MTEST", "SCAN"}) {
    EXPECT_GE(set->Find(slow)->GetTimeout(), 10000) << slow;
  }
  ExpectStoredValuesUsable(*set);
  ExpectSetTextRoundTrip(*set);
}

TEST_F(ShippedLists, TqListHoldsEveryNameInUse) {
  // One file serves both families, so the family of the loaded set has to follow the argument
  // given to Load.
  for (const char* family : {"TQN3x", "TQW35x"}) {
    auto set = Load(family, "TQx3x.QVC");
    ASSERT_TRUE(set);
    EXPECT_EQ(set->GetFamily(), family);
    ExpectNames(*set, "the driver", {"H", "GO", "RESET", "LINE", "PROGRAM", "EXIT", "MR", "MS", "RX", "CB", "##",
                                     "BAUD", "CHS", "ADDR"});
    ExpectNames(*set, "the operations", {"VE", "EST", "ESTG", "MCHS", "COMP", "R"});
    ExpectPage(*set, 1, {"VM", "AC", "VS", "AP", "APP", "PR", "CON", "AOUT", "AI", "VOL", "CN", "CTM", "CND", "HM",
                         "NL", "PL", "IN", "OUT"});
    ExpectPage(*set, 2, {"CB"});
    ExpectPage(*set, 3, {"R"});
    // The same name can differ between lists: CB holds list choices for 0 to 40 here, but integers
    // for 1 to 32 in the other list. MR counts as indexed even with the single index 1.
    ExpectRegisters(*set, {{"R", CParameter::kInteger, 0, 255},
                           {"CB", CParameter::kList, 0, 40},
                           {"AI", CParameter::kDouble, 1, 2},
                           {"CN", CParameter::kInteger, 1, 2},
                           {"MR", CParameter::kInteger, 1, 1},
                           {"MS", CParameter::kInteger, 1, 2},
                           {"RX", CParameter::kInteger, 31, 32},
                           {"MCHS", CParameter::kInteger, 1, 4}});
    CSortedList* limits = set->Find("CB")->GetListAt(2);
    ASSERT_TRUE(limits);
    int choices = 0;
    // The walk ends at the first empty text, so a choice without text would cut the count short.
    // Two bits in the key give 2 x 2 = 4 combinations.
    for (std::string text = limits->GetFirstText(); !text.empty(); text = limits->GetNextText()) ++choices;
    EXPECT_EQ(choices, 4) << "CB2 carries CB3 in its second key bit";
    EXPECT_EQ(set->Find("CB")->GetListAt(7)->GetFirstText(), "") << "an index without choices is numeric";
    ExpectStoredValuesUsable(*set);
    ExpectSetTextRoundTrip(*set);
  }
}

}  // namespace
