#pragma once
#include <cstdint>
#include <iosfwd>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CByteReader;
class CControllerBus;
class CMachine;
class CMachineGetParameters;
class CParameter;
class CParmAnswer;

// The commands and parameters of one controller, read from its family's
// command list or copied from another set, with the tags and pages that
// group them, and the operations that move their values.
class CParameters {
public:
  // Reads the tag and command records; file stands after the version byte.
  CParameters(const std::string& family, std::uint8_t address, CControllerBus* bus, CByteReader& file,
              std::uint8_t version);
  CParameters(const CParameters& other);
  CParameters& operator=(const CParameters&) = delete;
  virtual ~CParameters();

  const std::string& GetFamily() const { return family_; }
  CParameter* GetFirst() const;
  CParameter* GetNext(const CParameter* parameter) const;
  CParameter* Find(const std::string& name) const;
  void Add(std::unique_ptr<CParameter> parameter);
  int CountTagged(int tag) const;
  void AddTag(int tag, const std::string& name, int page);
  void AddPage(int page);
  int GetPageCount(int page) const;
  bool IsOnPage(const CParameter* parameter, int page) const;
  bool IsOnAnyPage(const CParameter* parameter, const std::vector<int>& pages) const;

  std::uint8_t GetAddress() const { return address_; }
  void SetAddress(std::uint8_t address);
  CControllerBus* GetBus() const { return bus_; }

  bool SendValue(CParameter* parameter, CMachine* requester);
  bool SendValueAt(CParameter* parameter, int index, CMachine* requester);
  void SendParameter(CParameter* parameter, CParmAnswer* answer);
  void SendParameterAt(CParameter* parameter, int index, CParmAnswer* answer);
  CMachineGetParameters* GetParameters(int page, CParmAnswer* answer, bool skipProgramCheck);
  void GetParameterAt(CParameter* parameter, int index);

  // The parameter-set text.
  void WriteSetText(std::ostream& archive, bool shortForm) const;
  void ReadSetText(std::istream& archive);
  const std::string& GetName() const { return setName_; }
  void SetName(const std::string& name) { setName_ = name; }

private:
  using List = std::list<std::unique_ptr<CParameter>>;
  struct TagEntry {
    int tag;
    std::string name;
    int page;
  };
  struct PageEntry {
    int page;
    int count;
  };

  void ReadTagRecords(CByteReader& file);
  void Append(std::unique_ptr<CParameter> parameter);
  List::iterator InsertPosition(const std::string& name);
  void Link(List::iterator at);
  static int ValueCount(const CParameter& parameter);
  std::vector<int> PagesOf(const CParameter& parameter) const;
  void WriteParameterLines(std::ostream& archive, const CParameter& parameter) const;
  void ReadSetLine(const std::string& line);

  std::string family_;
  List parameters_;
  std::uint8_t address_ = 0;
  CControllerBus* bus_ = nullptr;
  std::vector<TagEntry> tags_;
  std::vector<PageEntry> pages_;
  std::string setName_;

  // Indexes over the lists above, so that lookups and copies stay near linear.
  bool inNameOrder_ = true;
  std::unordered_map<const CParameter*, List::iterator> positions_;
  std::map<std::string, CParameter*, std::less<>> byName_;  // the first parameter of each name
  std::unordered_multimap<int, int> tagPages_;              // tag id to page
  std::unordered_map<int, std::size_t> pagePositions_;
};
