#include "IOConfigReader.h"

#include <pugixml.hpp>

#include "CNumberText.h"
#include "StoredNumberText.h"

namespace {

void ReadTerminals(const pugi::xml_node& parent, const char* name, std::vector<IOConfigParam>& out) {
  for (pugi::xml_node n = parent.child(name); n; n = n.next_sibling(name)) {
    IOConfigParam p;
    p.Pin = n.attribute("Pin").value();
    p.Name = n.attribute("Name").value();
    p.FuncName = n.attribute("FuncName").value();
    p.PolarityName = n.attribute("PolarityName").value();
    p.ForceIndex = storednum::Atoi(n.attribute("ForceIndex").value());
    out.push_back(p);
  }
}

}  // namespace

void ReadDiDoDefinitions(const std::string& path, std::vector<IOConfigParam>& dis, std::vector<IOConfigParam>& dos) {
  dis.clear();
  dos.clear();
  pugi::xml_document doc;
  if (!doc.load_file(path.c_str())) return;
  pugi::xml_node version = doc.child("Version");
  if (!version) return;
  pugi::xml_node diNode = version.child("DIs");
  if (diNode) ReadTerminals(diNode, "DI", dis);
  // DOs is looked for after the place DIs was found: a DOs before DIs is not read.
  pugi::xml_node doNode = diNode ? diNode.next_sibling("DOs") : version.child("DOs");
  if (doNode) ReadTerminals(doNode, "DO", dos);
}
