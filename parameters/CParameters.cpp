/*
 * Keeps the parameters of one controller in a list and moves their values to and from the
 * controller and a text form. Loading reads tag records first and then appends parameters in file
 * order; copying and later additions go through Add, which sorts by name and refuses duplicates.
 * Both paths end in Link, which fills the lookup maps that Find and GetNext depend on. A parameter
 * reaches a page through its tags, and each page entry carries a running count of values. Sending
 * and fetching is handed to the IParameterTransfers object, and without one those calls do
 * nothing.
 */
#include "parameters/CParameters.h"

#include <algorithm>
#include <istream>
#include <iterator>
#include <ostream>

#include "parameters/CByteReader.h"
#include "parameters/CParameter.h"
#include "parameters/IParameterTransfers.h"
#include "parameters/ParameterText.h"
#include "platform/IQuestions.h"

using parametertext::EqualsNoCase;

namespace {

const char* kKdvFamily = "KDV2xx";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Lines end at LF, at CR LF, or at a CR on its own.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '\n' && c != '\r') {
      line += c;
      continue;
    }
    // Steps over the LF of a CR LF pair, which would otherwise add an empty line.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    lines.push_back(std::move(line));
    // A moved-from string has no promised content, so it is cleared before the next line is
    // collected.
    line.clear();
  }
  // Keeps a last line that has no line end: "A=1\r\nB=2" gives two lines.
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

// Gives the heading for a family's set text, or null for a family that cannot be saved. The
// heading need not equal the family name: KDV2xx is written as KDV20.
const char* SectionLine(const std::string& family) {
  if (EqualsNoCase(family, "KDV2xx")) return "[KDV20]\r\n";
  if (EqualsNoCase(family, "TQN3x")) return "[TQN3x]\r\n";
  if (EqualsNoCase(family, "TQW35x")) return "[TQW35x]\r\n";
  return nullptr;
}

bool IsPositionRegister(const std::string& name) {
  return EqualsNoCase(name, "XA") || EqualsNoCase(name, "XP") || EqualsNoCase(name, "XR") ||
         EqualsNoCase(name, "XV");
}

// False when the value is one the parameter's type cannot hold; the value stays as it was.
bool TakeSetValue(CParameter& parameter, const std::string& indexText, const std::string& value) {
  if (parameter.IsIndexed()) {
    int index = parametertext::AtoI(indexText);
    // Index 0 of these registers is passed over and reported as taken, so a line such as "XA0=5"
    // changes nothing and raises no message.
    if (index == 0 && IsPositionRegister(parameter.GetName())) return true;
    return parameter.SetFromTextAt(index, value);
  }
  // A list is handled apart because SetFromText would look for an entry by its text, while the set
  // text holds the selected key as a number, as WriteParameterLines writes it.
  if (parameter.GetType() != CParameter::kList) return parameter.SetFromText(value);
  const auto key = parametertext::IntNumber(value);
  if (key) parameter.SetInt(*key);
  return key.has_value();
}

}  // namespace

CParameters::CParameters(const std::string& family, std::uint8_t address, CControllerBus* bus, CByteReader& file,
                         std::uint8_t version)
    : family_(family), address_(address), bus_(bus) {
  // The tag records stand ahead of the parameters in the file, so they must be consumed first.
  ReadTagRecords(file);
  while (!file.Failed() && !file.AtEnd()) {
    std::string name = file.ReadText8();
    auto parameter = std::make_unique<CParameter>(file, name, version);
    // The parameters appended before the bad record stay in the set.
    if (file.Failed()) return;  // a record cut short or malformed is dropped
    Append(std::move(parameter));
  }
}

CParameters::CParameters(const CParameters& other)
    : family_(other.family_), address_(other.address_), bus_(other.bus_) {
  // Tags and pages go in before the parameters, because Add raises the counts only of pages that
  // already exist.
  for (const TagEntry& tag : other.tags_) AddTag(tag.tag, tag.name, tag.page);
  // Brings over pages that were added without a tag; those that came with a tag are there already
  // and are left alone.
  for (const PageEntry& page : other.pages_) AddPage(page.page);
  // Each parameter is copied, so the two sets can change values independently. Add also leaves the
  // copy in name order, even if the source is in file order.
  for (const auto& parameter : other.parameters_) Add(std::make_unique<CParameter>(*parameter));
}

CParameters::~CParameters() {
  // Whoever deletes a set, no operation keeps working on it.
  if (IParameterTransfers* transfers = ParameterTransfers()) transfers->ParametersDeleted(*this);
}

void CParameters::ReadTagRecords(CByteReader& file) {
  std::uint32_t count = file.ReadU32();
  // The count is not checked beforehand: a count that is too large ends the loop when the reader
  // runs out of data.
  for (std::uint32_t i = 0; i < count && !file.Failed(); ++i) {
    int tag = file.ReadI32();
    std::string name = file.ReadText8();
    int page = file.ReadI32();
    // A record that was cut short leaves no tag behind.
    if (!file.Failed()) AddTag(tag, name, page);
  }
}

void CParameters::Link(List::iterator at) {
  CParameter* parameter = at->get();
  // Iterators of a std::list stay valid when other elements are inserted, which is what allows
  // them to be stored here.
  positions_.emplace(parameter, at);
  // emplace does not replace an existing key, so with repeated names Find keeps giving the first
  // one.
  byName_.emplace(parameter->GetName(), parameter);
}

void CParameters::Append(std::unique_ptr<CParameter> parameter) {
  // One name smaller than its predecessor, as in A, C, B, clears the flag for good, and
  // InsertPosition then stops trusting the name map. Unlike Add, this method accepts repeated
  // names and leaves the page counts as they are.
  if (!parameters_.empty() && parameters_.back()->GetName() > parameter->GetName()) inNameOrder_ = false;
  parameters_.push_back(std::move(parameter));
  Link(std::prev(parameters_.end()));
}

CParameters::List::iterator CParameters::InsertPosition(const std::string& name) {
  if (inNameOrder_) {
    // In an ordered list the next greater name in the map marks the insertion point. With AC, MV
    // and XA present, OC goes in front of XA.
    auto greater = byName_.upper_bound(name);
    return greater == byName_.end() ? parameters_.end() : positions_.at(greater->second);
  }
  // In an unordered list the map says nothing about positions, so the list is scanned for the
  // first greater name.
  return std::find_if(parameters_.begin(), parameters_.end(),
                      [&name](const auto& p) { return p->GetName() > name; });
}

int CParameters::ValueCount(const CParameter& parameter) {
  // An indexed parameter counts once for each index in its range, since each index has its own
  // value.
  return parameter.IsIndexed() ? parameter.GetIndexRange() : 1;
}

// The pages of the parameter's tags, each once.
std::vector<int> CParameters::PagesOf(const CParameter& parameter) const {
  std::vector<int> pages;
  for (int tag : parameter.GetTags()) {
    auto [first, last] = tagPages_.equal_range(tag);
    for (auto it = first; it != last; ++it) pages.push_back(it->second);
  }
  // Several tags can lead to the same page. Without removing repeats, Add would count the
  // parameter twice there.
  std::sort(pages.begin(), pages.end());
  pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
  return pages;
}

void CParameters::Add(std::unique_ptr<CParameter> parameter) {
  if (!parameter) return;
  // A refused parameter is destroyed on return, as the set has taken ownership of it, so callers
  // must not keep a raw pointer to it.
  if (Find(parameter->GetName())) {
    platform::ShowMessage("ERROR: Parameter \"" + parameter->GetName() + "\" already in list...");
    return;
  }
  // The counts are raised while the pointer still holds the parameter; the insertion below empties
  // it.
  for (int page : PagesOf(*parameter)) {
    auto entry = pagePositions_.find(page);
    if (entry != pagePositions_.end()) pages_[entry->second].count += ValueCount(*parameter);
  }
  // Reading the name in the same call is fine, because std::move only casts and the pointer is
  // taken inside insert, after the arguments are evaluated.
  Link(parameters_.insert(InsertPosition(parameter->GetName()), std::move(parameter)));
}

CParameter* CParameters::GetFirst() const { return parameters_.empty() ? nullptr : parameters_.front().get(); }

CParameter* CParameters::GetNext(const CParameter* parameter) const {
  // Finds the place through the map, so walking the set does not search the list at each step. A
  // parameter of another set gives null, just like the last one.
  auto it = positions_.find(parameter);
  if (it == positions_.end()) return nullptr;
  auto next = std::next(it->second);
  return next == parameters_.end() ? nullptr : next->get();
}

CParameter* CParameters::Find(const std::string& name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

int CParameters::CountTagged(int tag) const {
  // Counts parameters, not values: an indexed one adds 1 here, whereas page counts use its whole
  // range.
  return static_cast<int>(
      std::count_if(parameters_.begin(), parameters_.end(), [tag](const auto& p) { return p->HasTag(tag); }));
}

void CParameters::AddTag(int tag, const std::string& name, int page) {
  tags_.push_back(TagEntry{tag, name, page});
  // The link must be in place before AddPage runs, because AddPage finds the parameters of the
  // page through it.
  tagPages_.emplace(tag, page);
  if (!pagePositions_.count(page)) AddPage(page);
}

// A page has one entry; adding it again keeps the entry it has.
void CParameters::AddPage(int page) {
  if (pagePositions_.count(page)) return;
  int count = 0;
  for (const auto& parameter : parameters_) {
    if (IsOnPage(parameter.get(), page)) count += ValueCount(*parameter);
  }
  // The size before push_back is the position the new entry will get. Positions are stored instead
  // of pointers because the vector may move its entries as it grows.
  pagePositions_.emplace(page, pages_.size());
  pages_.push_back(PageEntry{page, count});
}

int CParameters::GetPageCount(int page) const {
  auto it = pagePositions_.find(page);
  return it == pagePositions_.end() ? 0 : pages_[it->second].count;
}

bool CParameters::IsOnPage(const CParameter* parameter, int page) const {
  if (!parameter) return false;
  for (int tag : parameter->GetTags()) {
    auto [first, last] = tagPages_.equal_range(tag);
    for (auto it = first; it != last; ++it) {
      if (it->second == page) return true;
    }
  }
  return false;
}

bool CParameters::IsOnAnyPage(const CParameter* parameter, const std::vector<int>& pages) const {
  return std::any_of(pages.begin(), pages.end(), [&](int page) { return IsOnPage(parameter, page); });
}

void CParameters::SetAddress(std::uint8_t address) {
  address_ = address;
  // Keeps the ADDR parameter, if the set has one, in step with the address used for sending.
  if (CParameter* addr = Find("ADDR")) addr->SetInt(address);
}

bool CParameters::SendValue(CParameter* parameter, CMachine* requester) {
  if (!parameter) return false;
  IParameterTransfers* transfers = ParameterTransfers();
  if (!transfers) return false;
  std::string line = parameter->GetName() + "=" + parameter->GetText();
  // With a requester the result is that of SendCommand. Without one the command is only started,
  // so true does not mean that the controller has received it.
  if (requester) return transfers->SendCommand(bus_, address_, line, requester);
  transfers->StartSingleCommand(bus_, address_, line);
  return true;
}

bool CParameters::SendValueAt(CParameter* parameter, int index, CMachine* requester) {
  if (!parameter) return false;
  IParameterTransfers* transfers = ParameterTransfers();
  if (!transfers) return false;
  // Builds name, index and value without gaps, such as "XA3=100".
  std::string line = parameter->GetName() + parametertext::FormatInt(index) + "=" + parameter->GetTextAt(index);
  if (requester) return transfers->SendCommand(bus_, address_, line, requester);
  transfers->StartSingleCommand(bus_, address_, line);
  return true;
}

void CParameters::SendParameter(CParameter* parameter, CParmAnswer* answer) {
  if (IParameterTransfers* transfers = ParameterTransfers()) transfers->StartSendParameter(*this, parameter, answer);
}

void CParameters::SendParameterAt(CParameter* parameter, int index, CParmAnswer* answer) {
  if (IParameterTransfers* transfers = ParameterTransfers()) {
    transfers->StartSendParameterAt(*this, parameter, index, answer);
  }
}

CMachineGetParameters* CParameters::GetParameters(int page, CParmAnswer* answer, bool skipProgramCheck) {
  IParameterTransfers* transfers = ParameterTransfers();
  // Null when there is no transfer object, so callers must test the result.
  return transfers ? transfers->CreateGetParameters(*this, page, answer, skipProgramCheck) : nullptr;
}

void CParameters::GetParameterAt(CParameter* parameter, int index) {
  if (IParameterTransfers* transfers = ParameterTransfers()) transfers->StartGetParameterAt(*this, parameter, index);
}

void CParameters::WriteSetText(std::ostream& archive, bool shortForm) const {
  const char* section = SectionLine(family_);
  // Tested before anything is written, so an unsupported family leaves the stream untouched.
  if (!section) {
    platform::ShowMessage("This version of Velantro can not save " + family_ + " parameters...");
    return;
  }
  const bool kdv = EqualsNoCase(family_, kKdvFamily);
  archive << section;
  if (kdv) archive << "NAME=" << setName_ << "\r\n";
  for (const auto& parameter : parameters_) {
    // Only parameters that carry tag 0 are part of the saved set, in the short form as well as the
    // full one.
    if (!parameter->HasTag(0)) continue;
    // The short form for this family takes four chosen indices of CB, whatever its short-set flag
    // says.
    if (shortForm && kdv && EqualsNoCase(parameter->GetName(), "CB")) {
      for (int index : {8, 11, 12, 14}) {
        archive << parameter->GetName() << parametertext::FormatInt(index) << "="
                << parametertext::FormatInt(parameter->GetIntAt(index)) << "\r\n";
      }
    }
    if (shortForm && !parameter->IsInShortSet()) continue;
    WriteParameterLines(archive, *parameter);
  }
}

void CParameters::WriteParameterLines(std::ostream& archive, const CParameter& parameter) const {
  const std::string& name = parameter.GetName();
  const bool isDouble = parameter.GetType() == CParameter::kDouble;
  // Written as eight binary digits, highest first, in the "#" form that an integer parameter reads
  // back. 5 becomes "#00000101"; bits above the eighth are not written.
  if (EqualsNoCase(name, "INAL")) {
    int value = parameter.GetInt();
    archive << "INAL=#";
    for (int bit = 7; bit >= 0; --bit) archive << (((value >> bit) & 1) ? '1' : '0');
    archive << "\r\n";
    return;
  }
  if (parameter.IsIndexed()) {
    int index = parameter.GetFirstStoredIndex();
    // Stored indices need not be consecutive, so the register supplies the next one while the
    // count ends the loop.
    for (int i = 0; i < parameter.GetIndexCount(); ++i, index = parameter.GetNextIndex(index)) {
      archive << name << parametertext::FormatInt(index) << "="
              << (isDouble ? parametertext::FormatFixed4(parameter.GetDoubleAt(index))
                           : parametertext::FormatInt(parameter.GetIntAt(index)))
              << "\r\n";
    }
    return;
  }
  archive << name << "="
          << (isDouble ? parametertext::FormatFixed4(parameter.GetDouble()) : parametertext::FormatInt(parameter.GetInt()))
          << "\r\n";
}

void CParameters::ReadSetText(std::istream& archive) {
  std::string text{std::istreambuf_iterator<char>(archive), std::istreambuf_iterator<char>()};
  // Lines take effect one by one, so a bad line is reported but neither undoes earlier ones nor
  // stops later ones.
  for (const std::string& line : SplitLines(text)) ReadSetLine(line);
}

void CParameters::ReadSetLine(const std::string& line) {
  std::size_t equals = line.find('=');
  // Headings such as "[KDV20]" have no equals sign and are passed over here without a message.
  if (equals == std::string::npos || equals == 0) return;
  std::string namePart = line.substr(0, equals);
  std::string value = line.substr(equals + 1);
  // The search starts at the second character, so a name has at least one character even if it
  // begins with a digit. "XA12=7" splits into name "XA", index "12" and value "7".
  auto digit = std::find_if(namePart.begin() + 1, namePart.end(), IsDigit);
  std::string name(namePart.begin(), digit);
  std::string indexText(digit, namePart.end());

  CParameter* parameter = Find(name);
  // In this family a MANINIT line sets the IP parameter, unless the set has a MANINIT of its own.
  if (!parameter && EqualsNoCase(name, "MANINIT") && EqualsNoCase(family_, kKdvFamily)) parameter = Find("IP");
  if (parameter) {
    if (!TakeSetValue(*parameter, indexText, value)) {
      platform::ShowMessage("Invalid Value in Parameter:\r\n" + parametertext::ShownLine(line));
    }
    return;
  }
  // Only names without a parameter get here. NAME becomes the name of the set, ADDR is ignored
  // quietly, and anything else is reported; a name with an index is reported even if it is one of
  // those two.
  if (!indexText.empty()) {
    platform::ShowMessage("Unknown Register Command in Parameter:\r\n" + parametertext::ShownLine(line));
  } else if (EqualsNoCase(name, "NAME")) {
    setName_ = value;
  } else if (!EqualsNoCase(name, "ADDR")) {
    platform::ShowMessage("Unknown Command in Parameter:\r\n" + parametertext::ShownLine(line));
  }
}
