/*
 * Registers the filter types under one QML module URI, three as singletons built by a factory and
 * the rules model as a type that QML can instantiate itself.
 */
#include "ui/bridge/filter_qml_types.h"

#include <QtQml/qqml.h>

#include "ui/bridge/filter_rule_edits.h"
#include "ui/bridge/filter_rule_form.h"
#include "ui/bridge/filter_rules_model.h"
#include "ui/format/filter_rule_text.h"

namespace wendlemark {

void registerFilterQmlTypes() {
    // Lasts for the whole process, so a repeated call returns before registering anything twice.
    static bool done = false;
    if (done)
        return;
    done = true;
    constexpr const char* uri = "Wendlemark.Filters";
    // The factory runs per engine, which then owns its own instance.
    qmlRegisterSingletonType<FilterRuleText>(
        uri, 1, 0, "FilterRuleText", [](QQmlEngine*, QJSEngine*) { return new FilterRuleText; });
    qmlRegisterSingletonType<FilterRuleEdits>(
        uri, 1, 0, "FilterRuleEdits", [](QQmlEngine*, QJSEngine*) { return new FilterRuleEdits; });
    qmlRegisterSingletonType<FilterRuleFormModel>(
        uri, 1, 0, "FilterRuleForm",
        [](QQmlEngine*, QJSEngine*) { return new FilterRuleFormModel; });
    qmlRegisterType<FilterRulesModel>(uri, 1, 0, "FilterRulesModel");
}

}  // namespace wendlemark
