#include "tools/demo-burn/DemoOptions.h"

#include "platform/base/QelError.h"

const char* const kDemoUsage =
    "usage: fenwix-demo-burn iso FOLDER OUT.iso [--label NAME]\n"
    "       fenwix-demo-burn write FOLDER --drive LETTER|DIR [--label NAME] [--speed KBPS]\n"
    "  DIR: a virtual drive folder (virtual-recorder create DIR)\n"
    "  KBPS: write speed in kB/s (1000 bytes per second); 0 or none: the drive's maximum\n"
    "  both commands also take the file-system options below\n";

TDemoOptions ParseDemoOptions(const QStringList& args) {
  if (args.isEmpty()) Refuse(QStringLiteral("no command given"));
  TDemoOptions o;
  if (args[0] == u"iso")
    o.Command = TDemoOptions::TCommand::Iso;
  else if (args[0] == u"write")
    o.Command = TDemoOptions::TCommand::Write;
  else
    Refuse(QStringLiteral("unknown command \"%1\"").arg(args[0]));

  QStringList positional;
  for (qsizetype i = 1; i < args.size(); ++i) {
    const QString& a = args[i];
    auto value = [&]() -> const QString& {
      if (i + 1 >= args.size()) Refuse(a + QStringLiteral(" needs a value"));
      return args[++i];
    };
    if (a == u"--label") {
      o.Label = value();
    } else if (a == u"--drive" && o.Command == TDemoOptions::TCommand::Write) {
      o.Drive = value();
    } else if (a == u"--speed" && o.Command == TDemoOptions::TCommand::Write) {
      bool ok = false;
      const QString& text = value();
      o.SpeedKBs = text.toInt(&ok);
      if (!ok || o.SpeedKBs < 0 || o.SpeedKBs > 65535)
        Refuse(QStringLiteral("--speed takes kB/s from 0 to 65535, not \"%1\"").arg(text));
    } else if (TakeFileSystemOption(args, i, o.FileSystems)) {
    } else if (a.startsWith(u"--")) {
      Refuse(QStringLiteral("unknown option \"%1\"").arg(a));
    } else {
      positional << a;
    }
  }
  const qsizetype wanted = o.Command == TDemoOptions::TCommand::Iso ? 2 : 1;
  if (positional.size() != wanted)
    Refuse(QStringLiteral("%1 takes %2, got %3 argument(s)")
               .arg(args[0], wanted == 2 ? QStringLiteral("FOLDER and OUT.iso") : QStringLiteral("FOLDER"))
               .arg(positional.size()));
  CheckFileSystemChoice(o.FileSystems);
  o.Folder = positional[0];
  if (o.Command == TDemoOptions::TCommand::Iso) o.Output = positional[1];
  if (o.Command == TDemoOptions::TCommand::Write && o.Drive.isEmpty()) Refuse(QStringLiteral("write needs --drive"));
  return o;
}
