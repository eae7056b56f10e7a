// Tarvex's web module: the form post, loaded by the program at its first post.

#include "apps/engine/web/FormPost.h"

extern "C" __attribute__((visibility("default"))) bool TarvexWebPost(const QUrl& url, const TFormFields& fields,
                                                                     int timeoutMs, QByteArray& answer) {
  return PostForm(url, fields, timeoutMs, answer);
}
