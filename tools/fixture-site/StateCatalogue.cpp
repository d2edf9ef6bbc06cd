/*
 * Builds the status document in its good and broken forms and puts each one on the fixture site as
 * a plain-text page under a root of its own, plus one root whose document never answers. Document
 * joins its JSON by plain concatenation, so its arguments go in exactly as given.
 */
#include "StateCatalogue.h"

#include "FixtureSite.h"

#include <string>

namespace {

std::string Document(const std::string& name, const std::string& url) {
  return "{\"StateBar\": {\"name\": \"" + name + "\", \"url\": \"" + url + "\"}}";
}

void AddDocument(TFixtureSite& site, const std::string& root, const std::string& body) {
  // Every form answers 200 with a plain-text type, so the program has to judge the body and cannot
  // rely on the response.
  site.AddPage(root + "/tovik/State.txt", body, 200, "text/plain; charset=utf-8");
}

} // namespace

void InstallStateDocuments(TFixtureSite& site) {
  const std::string good = Document(kStateGoodName, kStateGoodUrl);
  // The empty root puts the good document at /tovik/State.txt itself, the address the demo uses.
  AddDocument(site, "", good);
  AddDocument(site, "/state/good", good);
  AddDocument(site, "/state/no-url", "{\"StateBar\": {\"name\": \"没有地址\"}}");
  AddDocument(site, "/state/empty-name", Document("", kStateGoodUrl));
  // Braces stand inside HTML, so the body as a whole does not parse as JSON.
  AddDocument(site, "/state/not-json", "<html><body>{\"StateBar\": 1}</body></html>");
  // The caption's quotes are escaped for JSON; the program must show the text, not render it.
  AddDocument(site, "/state/html-caption",
              "{\"StateBar\": {\"name\": \"<b>粗体</b><a href=\\\"file:///etc/passwd\\\">点我</a>\", "
              "\"url\": \"https://quillon.app/\"}}");
  AddDocument(site, "/state/file-url", Document("本地文件", "file:///etc/passwd"));
  // The hung route ends in the same file name, so the hang root is used like the others.
  site.AddHungRoute("/state/hang/tovik/State.txt");
}
