#include "ui/bridge/shared/engine_catalogue.h"

#include <QtQml/qqml.h>

#include <QQmlEngine>

#include "l10n/app_localizations_en.h"
#include "state/l10n_cell.h"

namespace wendlemark {

AppLocalizations engineCatalogue(QQmlEngine* engine) {
    // The module's types are registered when an engine first imports it.
    static int typeId = -1;
    if (typeId < 0)
        typeId = qmlTypeId("Wendlemark.L10n", 1, 0, "L10n");
    if (engine != nullptr && typeId >= 0) {
        if (auto* cell = engine->singletonInstance<L10nCell*>(typeId))
            return cell->catalogue();
    }
    return AppLocalizationsEn();
}

}  // namespace wendlemark
