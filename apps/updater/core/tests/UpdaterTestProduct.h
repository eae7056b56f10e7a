/*
 * Keeps one product and its settings key in a single place, so that tests can run a check for the
 * product and then look at what was stored.
 */
#pragma once
// The product record and registry key that the updater tests check against.

#include <gtest/gtest.h>

#include "foundation/settings/QelProduct.h"
#include "platform/registry/Registry.h"

namespace updater_test {

inline TQelProduct TestProduct(const char* name = "Fenwix Manager", const char* exe = "Manager") {
  TQelProduct p;
  p.ProductID = 32;
  p.ProductName = QString::fromLatin1(name);
  p.EXEName = QString::fromLatin1(exe);
  p.RegistryPath = QStringLiteral("Fenwix");
  p.RegSubKey = QString::fromLatin1(exe);
  p.MajorVersion = 5;
  p.ProductPage = QStringLiteral("fenwixdvd/fenwixdvd.php");
  p.UpdaterFile = QStringLiteral("fenwixdvd5.htm");
  p.FileVersion = QStringLiteral("5.0.0.16");
  return p;
}

// The path matches RegistryPath and MajorVersion of TestProduct, so change them together. A failed
// open is recorded by EXPECT_TRUE and the object is still returned, since ASSERT_TRUE cannot be
// used in a function that returns a value.
inline fenwix::platform::Registry ProductKey() {
  fenwix::platform::Registry reg(fenwix::platform::HKEY_CURRENT_USER);
  EXPECT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Qel\\Fenwix\\5.0"), true));
  return reg;
}

}  // namespace updater_test
