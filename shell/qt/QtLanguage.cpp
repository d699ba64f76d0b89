#include "shell/qt/QtLanguage.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>

#include "shell/InterfaceLanguage.h"

namespace banvero {

namespace {

// Qt's texts looked up in the interface catalogue by context and source.
class TCatalogueQtTranslator : public QTranslator {
 public:
  using QTranslator::QTranslator;
  QString translate(const char* context, const char* source, const char* /*disambiguation*/,
                    int /*n*/) const override {
    if (context == nullptr || source == nullptr) return {};
    const std::string key = QtCatalogueKey(context, source);
    const std::string translation = TranslateText(key);
    return translation == key ? QString() : QString::fromStdString(translation);
  }
  bool isEmpty() const override { return false; }
};

struct TQtLanguageState {
  const QCoreApplication* application = nullptr;  // the translators were installed in
  std::string code;
  std::unique_ptr<QTranslator> qt;
  std::unique_ptr<QTranslator> catalogue;
};

TQtLanguageState& State() {
  static TQtLanguageState state;
  return state;
}

// "ru_RU" -> "ru"; only plain letters are used in a file name.
QString LanguageOf(std::string_view code) {
  const std::string_view letters = code.substr(0, 2);
  if (letters.size() != 2) return {};
  for (char c : letters) {
    if (c < 'a' || c > 'z') return {};
  }
  return QString::fromLatin1(letters.data(), 2);
}

// Numbers and dates that Qt's windows format with the default locale follow
// the interface language; English keeps the user's own formats.
void UseQtLocale(const QString& language) {
  if (language == QLatin1String("ru")) {
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  } else if (language == QLatin1String("ka")) {
    QLocale::setDefault(QLocale(QLocale::Georgian, QLocale::Georgia));
  } else {
    QLocale::setDefault(QLocale::system());
  }
}

void Remove(std::unique_ptr<QTranslator>& translator) {
  if (translator) QCoreApplication::removeTranslator(translator.get());
  translator.reset();
}

}  // namespace

std::string QtCatalogueKey(std::string_view context, std::string_view source) {
  std::string key(context);
  key += '\x04';
  key += source;
  return key;
}

std::string QtTranslationFile(std::string_view code, const std::string& programFolder) {
  const QString language = LanguageOf(code);
  if (language.isEmpty() || language == QLatin1String("en")) return {};
  const QString name = QStringLiteral("qtbase_") + language + QStringLiteral(".qm");
  const QString folders[] = {QString::fromStdString(programFolder) + QStringLiteral("translations"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
  for (const QString& folder : folders) {
    const QFileInfo file(folder + QLatin1Char('/') + name);
    if (file.isFile()) return file.absoluteFilePath().toStdString();
  }
  return {};
}

bool UseQtLanguage(std::string_view code, const std::string& programFolder) {
  TQtLanguageState& state = State();
  const QCoreApplication* application = QCoreApplication::instance();
  if (application == nullptr) return false;
  if (state.application == application && state.code == code) return state.qt != nullptr;
  if (state.application == application) {
    Remove(state.qt);
    Remove(state.catalogue);
  } else {
    // An earlier application took its translators' registration with it.
    state.qt.reset();
    state.catalogue.reset();
  }
  state.application = application;
  state.code = std::string(code);
  const QString language = LanguageOf(code);
  UseQtLocale(language);
  if (language.isEmpty() || language == QLatin1String("en")) return false;
  // Qt asks the translator installed last first: ours answers only where Qt's has nothing.
  state.catalogue = std::make_unique<TCatalogueQtTranslator>();
  QCoreApplication::installTranslator(state.catalogue.get());
  const std::string file = QtTranslationFile(code, programFolder);
  if (file.empty()) return false;
  auto qt = std::make_unique<QTranslator>();
  if (!qt->load(QString::fromStdString(file))) return false;
  QCoreApplication::installTranslator(qt.get());
  state.qt = std::move(qt);
  return true;
}

}  // namespace banvero
