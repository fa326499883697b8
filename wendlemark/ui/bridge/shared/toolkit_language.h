// The toolkit's own language follows the catalogue's: the default QLocale
// (dates and numbers the controls format) and Qt's translations of its
// standard controls' texts, where the system has them installed.
//
// Main thread only.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QTranslator;

namespace wendlemark {

class L10nCell;

class ToolkitLanguage : public QObject {
    Q_OBJECT

public:
    // Applies the catalogue's language now and after each change of it.
    // `catalogue` must outlive this object.
    explicit ToolkitLanguage(L10nCell& catalogue, QObject* parent = nullptr);
    ~ToolkitLanguage() override;

    // The language code applied last ("de").
    QString language() const { return language_; }

private:
    void apply();

    L10nCell& catalogue_;
    QString language_;
    std::unique_ptr<QTranslator> translator_;
};

}  // namespace wendlemark
