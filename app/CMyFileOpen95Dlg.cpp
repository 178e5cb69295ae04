#include "app/CMyFileOpen95Dlg.h"

#include <sstream>

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "app/CSingleLineEdit.h"
#include "app/FileNames.h"
#include "platform/RegularFileReader.h"

namespace {

constexpr std::size_t kLineLength = 100;
// "NAME=" before the set's name.
constexpr std::size_t kNameOffset = 5;
// Enough for two lines of any set file.
constexpr std::size_t kHeadBytes = 65536;

// One line without its line end, cut to its first kLineLength characters.
bool ReadLine(std::istream& file, std::string& line) {
  if (!std::getline(file, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > kLineLength) line.resize(kLineLength);
  return true;
}

}  // namespace

CMyFileOpen95Dlg::CMyFileOpen95Dlg(bool open, const QString& defaultExtension, const QString& fileName,
                                   const QString& filter, QWidget* parent)
    : CFileDialog(parent, QString(), QString(), filter), open_(open), description_(new CSingleLineEdit(this)) {
  setOption(QFileDialog::DontUseNativeDialog);
  setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  setDefaultSuffix(defaultExtension);
  if (!fileName.isEmpty()) selectFile(fileName);

  description_->setObjectName(QStringLiteral("id1109"));
  description_->setReadOnly(open);
  description_->setMaxLength(static_cast<int>(kMaxDescription));
  auto* label = new QLabel(QStringLiteral("Description"), this);
  label->setBuddy(description_);
  if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
    const int row = grid->rowCount();
    grid->addWidget(label, row, 0);
    grid->addWidget(description_, row, 1);
  }
  if (open) connect(this, &QFileDialog::currentChanged, this, &CMyFileOpen95Dlg::ShowDescriptionOf);
}

void CMyFileOpen95Dlg::setVisible(bool visible) {
  if (visible && !isVisible()) {
    description_->setText(Latin1Text(m_szDescription));
  }
  CFileDialog::setVisible(visible);
}

void CMyFileOpen95Dlg::accept() {
  m_szDescription = Latin1Bytes(description_->text().left(static_cast<qsizetype>(kMaxDescription)));
  QFileDialog::accept();
}

// A file that cannot be read leaves the field as it was; one without a
// second line has no description.
void CMyFileOpen95Dlg::ShowDescriptionOf(const QString& path) {
  // Never opened when it is no file: a pipe would hold the dialog.
  platform::RegularFileReader file;
  if (file.ReadHead(PathBytes(path), kHeadBytes) != platform::RegularFileReader::Result::kRead) return;
  std::istringstream head(file.TakeBytes());
  std::string first;
  std::string second;
  if (ReadLine(head, first)) ReadLine(head, second);
  const std::string name = second.size() > kNameOffset ? second.substr(kNameOffset) : std::string();
  description_->setText(Latin1Text(name));
}
