// XML texts as the finder's files hold them, written by the layer itself, and hand-made edge cases.
#include "support.h"
#include "xml/document.h"

void fuzz::writeSeeds(SeedSink& sink) {
  namespace xml = figures::xml;
  // Builds the first seed through the layer's own writer: a processing instruction, an "attract"
  // root, settings and a favourites entry, as the finder saves them.
  xml::Document doc;
  doc.AppendProcessingInstruction("xml", "version='1.0'");
  xml::Element root = doc.CreateRoot("attract");
  // The settings element takes one attribute of each setter kind: text, a 32-bit integer, a float
  // and a space-separated colour list.
  xml::Element s = root.AppendElement("settings");
  s.SetAttribute("prefix", "H");
  s.SetAttribute("pointsCount", std::int32_t(50000));
  s.SetAttribute("x0", 0.05f);
  s.SetAttribute("fgColor", "1 0.5 0.25");
  root.AppendElement("favorites").AppendElement("attractor").SetAttribute("config", "EWM?MPMMWMMMM");
  sink.add("written.xml", doc.ToString());
  sink.add("comments.xml", "<?xml version='1.0'?><!-- a --><a><?pi data?><b x='1'/><!-- b --></a>");
  sink.add("cdata.xml", "<a t=\"plain\"><![CDATA[<x>]]></a>");
  sink.add("utf8.xml", "<a n=\"Vykreslit čáry – ok\">ž</a>");
  sink.add("nested.xml", "<a><b><c><d/></c></b><b/></a>");
}
