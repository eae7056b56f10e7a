#include "apps/tuner/window/FormTexts.h"

#include <QWidget>

#include "foundation/controls/PublishedProps.h"
#include "foundation/localiser/Localiser.h"
#include "foundation/localiser/SavedProps.h"

namespace {

void Add(TLocaliser& localiser, const QString& key, const QString& original) {
  if (original.trimmed().isEmpty() || localiser.in_comps.Find(key)) return;
  Tin_comp_string& entry = localiser.in_comps.direct_add(key);
  entry.set_original(original);
  entry.revision = localiser.revision;
}

}  // namespace

void AddFormTexts(TLocaliser& localiser, QWidget& form, const QStringList& skipped) {
  Add(localiser, ComponentPath(&form) + QStringLiteral(".Caption"), form.windowTitle());
  for (QObject* component : form.findChildren<QObject*>()) {
    const QString name = component->objectName();
    if (name.isEmpty() || skipped.contains(name, Qt::CaseInsensitive)) continue;
    // Keys name the component by its path of named owners, as the localiser binds them.
    const QString path = ComponentPath(component);
    if (const auto caption = FindPublishedProp(component, QStringLiteral("Caption")))
      Add(localiser, path + QStringLiteral(".Caption"), caption->Get().toString());
    if (!IsComboBox(component) && !IsListBox(component) && component->isWidgetType()) continue;
    if (const auto items = FindPublishedProp(component, QStringLiteral("Items"))) {
      const QStringList lines = items->Get().toStringList();
      for (int i = 0; i < lines.size(); ++i) Add(localiser, path + QStringLiteral(".Items.%1").arg(i), lines[i]);
    }
  }
}
