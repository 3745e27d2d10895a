// VML drawings converted to shape text: shapes, groups, lines, text boxes and
// text paths, image data, wraps and locks, fills, strokes, shadows, many shapes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/OPicture.h"
#include "tests/model/OPictureTestSupport.h"

namespace {

// Parses small VML fragments, lets CPicture convert the first drawing, and compares the RTF shape
// text it holds. Most tests go through Convert, which also checks the picture's flag; the image
// data test calls ConvertVml itself to see the conversion state, and the large drawings keep the
// picture to read its flag or length. Some tests compare the whole text, so the order of the
// properties counts there, while others search for a run of properties or count groups and braces.
// A picture without shape text reads as an empty string.
std::string ShapeText(CPicture& picture) {
  return picture.GetRTFData() ? std::string(picture.GetRTFData(), size_t(picture.GetRTFDataLength())) : "";
}

// Shape text of the first drawing of the fragment.
std::string Convert(const std::string& xml) {
  // The constructor of CPicture does the conversion. The fragment is declared first so that its
  // XML tree outlives the picture made from it.
  XmlFragment fragment(xml);
  CPicture picture(fragment.Drawing());
  // The flag must be 1 exactly when there is shape text, and this is checked for each drawing that
  // passes through here.
  EXPECT_EQ(picture.GetFlag(), picture.GetRTFData() ? 1 : 0);
  return ShapeText(picture);
}

// The properties a shape gets when its XML says nothing about them. Attributes such as the fill
// colour are written after this run, but child elements write between fNoshadeHR and
// fLayoutInCell, so cases with a text box or text path spell the three out.
const std::string kShapeEnd =
    "{\\sp{\\sn fNoshadeHR}{\\sv 0}}{\\sp{\\sn fLayoutInCell}{\\sv 1}}{\\sp{\\sn fAllowOverlap}{\\sv 1}}";

// One drawing and the whole text it must give. The text is a std::string so that kShapeEnd can be
// joined into it; an empty one means that the drawing yields no shape text.
struct VmlCase {
  const char* name;
  const char* xml;
  std::string shapeText;
};

// Bounds are in twips, 20 to the point, and right and bottom are sums: the header rectangle has
// left 10pt and width 30pt, so its right is (10 + 30) * 20 = 800. A number without a unit is kept
// as it is, as in the polyline. A w:hdr around the drawing turns shpfhdr0 into shpfhdr1.
TEST(VmlShapes, ExactShapeText) {
  // Shapes in a group have no bounds of their own in twips; they write relLeft to relBottom in the
  // group's coordinates, so the second rectangle runs from 1000 to 1000 + 1000 = 2000. A line or
  // polyline puts its wrap words before the bounds, other shapes after them. An inline shape
  // becomes a pict with its size, unless it is a rule, which stays a shp without wrap words; a
  // rule of width 0 writes no dxWidthHR.
  const VmlCase cases[] = {
      {"a shape type and a shape give one shape group",
       "<w:pict><v:shapetype id=\"_x0000_t202\" coordsize=\"21600,21600\" o:spt=\"202\"><v:stroke "
       "joinstyle=\"miter\"/>"
       "</v:shapetype><v:shape id=\"_x0000_s1026\" type=\"#_x0000_t202\" "
       "style=\"position:absolute;margin-left:0;margin-top:0;width:72pt;height:36pt;z-index:1\"/></w:pict>",
       "{\\shp{\\*\\shpinst\\shpfhdr0\\shpleft0\\shptop0\\shpright1440\\shpbottom720\\shpz0\\shpfblwtxt0"
       "\\shpbxcolumn\\shpbypara\\shpwr3\\shpwrk0{\\sp{\\sn shapeType}{\\sv 202}}" +
           kShapeEnd + "}}"},
      {"a floating rectangle in a header",
       "<w:hdr><w:p><w:r><w:pict><v:rect id=\"r1\" style=\"position:absolute;left:10pt;top:20pt;width:30pt;"
       "height:40pt\" fillcolor=\"#ff0000\"/></w:pict></w:r></w:p></w:hdr>",
       "{\\shp{\\*"
       "\\shpinst\\shpfhdr1\\shpleft200\\shptop400\\shpright800\\shpbottom1200\\shpbxcolumn\\shpbypara"
       "\\shpwr3\\shpwrk0{\\sp{\\sn shapeType}{\\sv 1}}" +
           kShapeEnd + "{\\sp{\\sn fillColor}{\\sv 255}}}}"},
      {"a group of two rectangles",
       "<w:pict><v:group id=\"_x0000_s1025\" "
       "style=\"position:absolute;margin-left:0;margin-top:0;width:100pt;"
       "height:50pt\" coordorigin=\"0,0\" coordsize=\"2000,1000\">"
       "<v:rect id=\"_x0000_s1026\" style=\"position:absolute;left:0;top:0;width:1000;height:1000\"/>"
       "<v:rect id=\"_x0000_s1027\" style=\"position:absolute;left:1000;top:0;width:1000;height:1000\"/>"
       "</v:group></w:pict>",
       "{\\shpgrp{\\*"
       "\\shpinst\\shpfhdr0\\shpleft0\\shptop0\\shpright2000\\shpbottom1000\\shpbxcolumn\\shpbypara"
       "\\shpwr3\\shpwrk0{\\sp{\\sn groupLeft}{\\sv 0}}{\\sp{\\sn groupTop}{\\sv 0}}"
       "{\\sp{\\sn groupRight}{\\sv 2000}}{\\sp{\\sn groupBottom}{\\sv 1000}}"
       "{\\shp{\\*\\shpinst\\shpbxcolumn\\shpbypara{\\sp{\\sn shapeType}{\\sv 1}}{\\sp{\\sn relLeft}{\\sv 0}}"
       "{\\sp{\\sn relTop}{\\sv 0}}{\\sp{\\sn relRight}{\\sv 1000}}{\\sp{\\sn relBottom}{\\sv 1000}}" +
           kShapeEnd +
           "}}"
           "{\\shp{\\*\\shpinst\\shpbxcolumn\\shpbypara{\\sp{\\sn shapeType}{\\sv 1}}{\\sp{\\sn "
           "relLeft}{\\sv 1000}}"
           "{\\sp{\\sn relTop}{\\sv 0}}{\\sp{\\sn relRight}{\\sv 2000}}{\\sp{\\sn relBottom}{\\sv 1000}}" +
           kShapeEnd + "}}}}"},
      {"a line writes its colour as the line colour",
       "<w:pict><v:line id=\"l\" from=\"0,0\" to=\"72pt,36pt\" fillcolor=\"#ff0000\"/></w:pict>",
       "{\\shp{\\*\\shpinst\\shpfhdr0\\shpwr3\\shpwrk0\\shpleft0\\shptop0\\shpright1440\\shpbottom720"
       "{\\sp{\\sn shapeType}{\\sv 20}}" +
           kShapeEnd + "{\\sp{\\sn lineColor}{\\sv 255}}}}"},
      {"a polyline", "<w:pict><v:polyline id=\"p\" points=\"0,0,720,0,720,720\"/></w:pict>",
       "{\\shp{\\*\\shpinst\\shpfhdr0\\shpwr3\\shpwrk0\\shpleft0\\shptop0\\shpright720\\shpbottom720"
       "{\\sp{\\sn shapeType}{\\sv 0}}" +
           kShapeEnd + "{\\sp{\\sn pVerticies}{\\sv 8;3;(0,0);(720,0);(720,720)}}}}"},
      {"a text box",
       "<w:pict><v:shape id=\"_x0000_s1030\" style=\"position:absolute;left:0;top:0;width:10pt;height:10pt\">"
       "<v:textbox inset=\"0,0,0,0\"><w:txbxContent><w:p/></w:txbxContent></v:textbox></v:shape></w:pict>",
       "{\\shp{\\*\\shpinst\\shpfhdr0\\shpleft0\\shptop0\\shpright200\\shpbottom200\\shpbxcolumn\\shpbypara"
       "\\shpwr3\\shpwrk0{\\sp{\\sn fNoshadeHR}{\\sv 0}}{\\sp{\\sn dxTextLeft}{\\sv 0}}{\\sp{\\sn "
       "dyTextTop}{\\sv 0}}"
       "{\\sp{\\sn dxTextRight}{\\sv 0}}{\\sp{\\sn dyTextBottom}{\\sv 0}}{\\sp{\\sn fLayoutInCell}{\\sv 1}}"
       "{\\sp{\\sn fAllowOverlap}{\\sv 1}}{\\shptxt UUTT8SS_5Fx0000_5Fs1030VV9WW}}}"},
      {"an inline shape with a text path",
       "<w:pict><v:shape id=\"t\" type=\"#_x0000_t136\" style=\"width:10pt;height:10pt\">"
       "<v:textpath style=\"font-family:&quot;Arial Black&quot;;font-size:40pt;v-text-kern:t\" "
       "string=\"Hi\"/>"
       "</v:shape></w:pict>",
       "{\\pict\\pich200\\picw200\\wmetafile8{\\*\\picprop\\defshp{\\sp{\\sn shapeType}{\\sv 136}}"
       "{\\sp{\\sn fNoshadeHR}{\\sv 0}}{\\sp{\\sn gtextFont}{\\sv Arial Black}}{\\sp{\\sn gtextSize}{\\sv "
       "2621440}}"
       "{\\sp{\\sn gtextFKern}{\\sv 1}}{\\sp{\\sn gtextUNICODE}{\\sv Hi}}{\\sp{\\sn fGtext}{\\sv 1}}"
       "{\\sp{\\sn fLayoutInCell}{\\sv 1}}{\\sp{\\sn fAllowOverlap}{\\sv 1}}}}"},
      {"an inline picture frame is a plain picture",
       "<w:pict><v:shape id=\"i\" type=\"#_x0000_t75\" style=\"width:10pt;height:10pt\">"
       "<v:imagedata r:id=\"rId99\"/></v:shape></w:pict>",
       ""},
      // A rule in its paragraph is a shape of its size there, not a picture
      // without picture data; a floating one and a shape whose hr is not
      // true stay as they were.
      {"an inline horizontal rule",
       "<w:pict><v:rect id=\"_x0000_i1025\" style=\"width:0;height:1.5pt\" o:hralign=\"center\" "
       "o:hrstd=\"t\" o:hr=\"t\" fillcolor=\"#a0a0a0\" stroked=\"f\"/></w:pict>",
       "{\\shp{\\*\\shpinst\\shpfhdr0\\shpleft0\\shptop0\\shpright0\\shpbottom30\\shpbxcolumn\\shpbypara"
       "{\\sp{\\sn shapeType}{\\sv 1}}{\\sp{\\sn alignHR}{\\sv 1}}{\\sp{\\sn fHorizRule}{\\sv 1}}"
       "{\\sp{\\sn dxHeightHR}{\\sv 30}}{\\sp{\\sn fStandardHR}{\\sv 1}}" +
           kShapeEnd + "{\\sp{\\sn fLine}{\\sv 0}}{\\sp{\\sn fillColor}{\\sv 10526880}}}}"},
      {"an inline rule of its own width, in a header",
       "<w:hdr><w:p><w:r><w:pict><v:rect id=\"_x0000_i1026\" style=\"width:234pt;height:3pt\" "
       "o:hrpct=\"500\" "
       "o:hr=\"true\" o:hrnoshade=\"t\"/></w:pict></w:r></w:p></w:hdr>",
       "{\\shp{\\*\\shpinst\\shpfhdr1\\shpleft0\\shptop0\\shpright4680\\shpbottom60\\shpbxcolumn\\shpbypara"
       "{\\sp{\\sn shapeType}{\\sv 1}}{\\sp{\\sn pctHR}{\\sv 500}}{\\sp{\\sn fHorizRule}{\\sv 1}}"
       "{\\sp{\\sn dxHeightHR}{\\sv 60}}{\\sp{\\sn dxWidthHR}{\\sv 4680}}{\\sp{\\sn fNoshadeHR}{\\sv 1}}"
       "{\\sp{\\sn fLayoutInCell}{\\sv 1}}{\\sp{\\sn fAllowOverlap}{\\sv 1}}}}"},
      {"a floating rule",
       "<w:pict><v:rect id=\"r\" style=\"position:absolute;left:0;width:10pt;height:1pt\" o:hr=\"t\"/>"
       "</w:pict>",
       "{\\shp{\\*\\shpinst\\shpfhdr0\\shpleft0\\shptop0\\shpright200\\shpbottom20\\shpbxcolumn\\shpwr3"
       "\\shpwrk0{\\sp{\\sn shapeType}{\\sv 1}}{\\sp{\\sn fHorizRule}{\\sv 1}}{\\sp{\\sn dxHeightHR}{\\sv "
       "20}}"
       "{\\sp{\\sn dxWidthHR}{\\sv 200}}" +
           kShapeEnd + "}}"},
      {"an inline rectangle whose hr is false",
       "<w:pict><v:rect id=\"r\" style=\"width:10pt;height:1pt\" o:hr=\"f\"/></w:pict>",
       "{\\pict\\pich20\\picw200\\wmetafile8{\\*\\picprop{\\sp{\\sn shapeType}{\\sv 1}}" + kShapeEnd + "}}"},
      {"a curve, an arc and an image give nothing",
       "<w:pict><v:curve id=\"c\"/><v:arc id=\"a\"/><v:image id=\"i\"/></w:pict>", ""},
  };
  for (const VmlCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole text is compared, so a property that is moved, added or written twice fails here
    // even if a reader would accept it.
    EXPECT_EQ(Convert(c.xml), c.shapeText);
  }
}

TEST(VmlShapes, ATextPathWritesItsFontAndEffects) {
  // The quotes around the font name belong to the style and are not part of the written name. This
  // fragment adds fitshape to the one in the exact table, which brings in gtextFStretch. The size
  // is in 65536ths of a point: 40 * 65536 = 2621440.
  std::string text = Convert(
      "<w:pict><v:shape id=\"t\" type=\"#_x0000_t136\" style=\"width:10pt;height:10pt\">"
      "<v:textpath style=\"font-family:&quot;Arial Black&quot;;font-size:40pt;v-text-kern:t\" fitshape=\"t\" "
      "string=\"a {b} \\c\"/></v:shape></w:pict>");
  EXPECT_NE(text.find("{\\sp{\\sn gtextFont}{\\sv Arial Black}}{\\sp{\\sn gtextSize}{\\sv 2621440}}"
                      "{\\sp{\\sn gtextFKern}{\\sv 1}}{\\sp{\\sn gtextFStretch}{\\sv 1}}"),
            std::string::npos)
      << text;
  // Braces and backslashes of the string come out with a backslash before them; written bare, they
  // would open or close groups of the shape text.
  EXPECT_NE(text.find("{\\sp{\\sn gtextUNICODE}{\\sv a \\{b\\} \\\\c}}{\\sp{\\sn fGtext}{\\sv 1}}"),
            std::string::npos)
      << text;
  // The text path makes the default shape of an inline picture.
  EXPECT_NE(text.find("{\\*\\picprop\\defshp"), std::string::npos) << text;
}

TEST(VmlShapes, ImageDataCountsItsPictureAndItsCrop) {
  // The shape is a picture frame that floats, so it keeps its shape text. The same frame inline,
  // further down, is a plain picture and gives none.
  XmlFragment floating(
      "<w:pict><v:shape id=\"s\" type=\"#_x0000_t75\" style=\"position:absolute;left:0;top:0;width:10pt;"
      "height:10pt\"><v:imagedata r:id=\"rId99\" cropleft=\"0.5\" croptop=\"-0.25\" "
      "grayscale=\"t\"/></v:shape></w:pict>");
  // A picture without a drawing, so that ConvertVml can be run on a state the test owns and can
  // look into afterwards.
  CPicture picture;
  // The braces set the picture count and the crop rectangle to zero, which the checks on both rely
  // on.
  PictureConversion state = {};
  // The buffers are heap blocks from NewBlock because the conversion may replace them with larger
  // ones: the text searched for below is already longer than 64 bytes. Only the pointers in the
  // state are valid after the call.
  state.shapeText = static_cast<char*>(NewBlock(64, __LINE__, "test"));
  state.propertyText = static_cast<char*>(NewBlock(64, __LINE__, "test"));
  state.textBoxText = static_cast<char*>(NewBlock(64, __LINE__, "test"));
  // The buffers must hold empty strings before the call, since the converters add to the text that
  // is already there.
  state.shapeText[0] = state.propertyText[0] = state.textBoxText[0] = 0;
  picture.ConvertVml(floating.Drawing(), &state);
  // One v:imagedata counts as one picture, although the pib property below has an empty value.
  EXPECT_EQ(state.pictureCount, 1);
  std::string text = state.shapeText;
  // Crops are in 65536ths of the picture: 0.5 gives 32768 and -0.25 gives -16384, sign kept.
  EXPECT_NE(text.find("{\\sp{\\sn pib}{\\sv }}{\\sp{\\sn cropFromLeft}{\\sv 32768}}"
                      "{\\sp{\\sn cropFromTop}{\\sv -16384}}{\\sp{\\sn pictureGray}{\\sv 1}}"),
            std::string::npos)
      << text;
  // The crop rectangle holds the share cut off, 0x8000 of 0x10000; a negative
  // crop cuts nothing there (the shape text keeps it).
  EXPECT_EQ(uint16_t(state.cropRect.left), 0x8000);
  EXPECT_EQ(state.cropRect.top, 0);
  // The state does not free its buffers by itself here, so the test releases the blocks it holds
  // now, which need not be the ones allocated above.
  FreeAndNull(&state.shapeText, __LINE__, "test");
  FreeAndNull(&state.propertyText, __LINE__, "test");
  FreeAndNull(&state.textBoxText, __LINE__, "test");

  XmlFragment inlineFrame(
      "<w:pict><v:shape id=\"s\" type=\"#_x0000_t75\" style=\"width:10pt;height:10pt\">"
      "<v:imagedata r:id=\"rId99\"/></v:shape></w:pict>");
  // An inline frame with nothing but its image must leave the flag at 0 and the data null, not an
  // empty string.
  CPicture plain(inlineFrame.Drawing());
  EXPECT_EQ(plain.GetFlag(), 0);
  EXPECT_EQ(plain.GetRTFData(), nullptr);
}

TEST(VmlShapes, AllowInCellAndOverlap) {
  // Both properties are written even when the attributes are missing, and then they are 1. Only an
  // explicit "f" gives 0.
  struct Case {
    const char* attributes;
    const char* inCell;
    const char* overlap;
  } cases[] = {
      {"allowincell=\"t\"", "{\\sp{\\sn fLayoutInCell}{\\sv 1}}", "{\\sp{\\sn fAllowOverlap}{\\sv 1}}"},
      {"allowincell=\"f\" allowoverlap=\"f\"", "{\\sp{\\sn fLayoutInCell}{\\sv 0}}",
       "{\\sp{\\sn fAllowOverlap}{\\sv 0}}"},
      {"", "{\\sp{\\sn fLayoutInCell}{\\sv 1}}", "{\\sp{\\sn fAllowOverlap}{\\sv 1}}"},
  };
  for (const auto& c : cases) {
    std::string text = Convert(std::string("<w:pict><v:rect id=\"r\" style=\"position:absolute;left:0\" ") +
                               c.attributes + "/></w:pict>");
    // The two are searched as one joined string, which also checks that the overlap follows the
    // cell property directly.
    EXPECT_NE(text.find(std::string(c.inCell) + c.overlap), std::string::npos) << text;
  }
}

TEST(VmlShapes, WrapsLocksAndAnchors) {
  // The horizontal reference comes from the style, so anchorx is not read;
  // the vertical one comes from anchory. The wrap element's words replace the
  // default wrap words.
  std::string text = Convert(
      "<w:pict><v:rect id=\"r\" style=\"position:absolute;left:0;width:10pt;height:10pt;"
      "mso-position-horizontal-relative:page\"><w10:wrap type=\"square\" side=\"left\" anchorx=\"margin\" "
      "anchory=\"page\"/><w10:anchorlock/><o:lock v:ext=\"edit\" aspectratio=\"t\"/></v:rect></w:pict>");
  // The order shows the path of the conversion: the style is read first and gives shpbxpage and
  // posrelh, then the children add their words and properties. So posrelv, from the wrap element,
  // comes after fNoshadeHR, which closes the shape's own part. shpwr2 and shpwrk1 stand where
  // shpwr3 and shpwrk0 would be by default.
  EXPECT_EQ(
      text,
      "{\\shp{\\*\\shpinst\\shpfhdr0\\shpleft0\\shptop0\\shpright200\\shpbottom200\\shpbxpage"
      "\\shpwr2\\shpwrk1\\shpbypage\\shplockanchor{\\sp{\\sn shapeType}{\\sv 1}}{\\sp{\\sn posrelh}{\\sv 1}}"
      "{\\sp{\\sn fNoshadeHR}{\\sv 0}}{\\sp{\\sn posrelv}{\\sv 1}}{\\sp{\\sn fLockAspectRatio}{\\sv 1}}"
      "{\\sp{\\sn fLayoutInCell}{\\sv 1}}{\\sp{\\sn fAllowOverlap}{\\sv 1}}}}");
}

TEST(VmlShapes, NestedGroupsKeepEveryShape) {
  std::string text = Convert(
      "<w:pict><v:group id=\"outer\" style=\"position:absolute;left:0;top:0;width:10pt;height:10pt\" "
      "coordsize=\"100,100\"><v:group id=\"inner\" "
      "style=\"position:absolute;left:0;top:0;width:50;height:50\" "
      "coordsize=\"100,100\"><v:rect id=\"a\" style=\"position:absolute;left:0;top:0;width:100;height:100\"/>"
      "</v:group><v:oval id=\"b\" "
      "style=\"position:absolute;left:50;top:50;width:50;height:50\"/></v:group></w:pict>");
  // With position 0, rfind can match only at the start of the text, so this says that the outer
  // group comes first.
  EXPECT_EQ(text.rfind("{\\shpgrp{\\*\\shpinst", 0), 0u) << text;
  // The search starts at 1 to pass over the outer group; a hit is the inner one.
  EXPECT_NE(text.find("{\\shpgrp", 1), std::string::npos) << text;
  // Type 1 is the rectangle of the inner group and type 3 the oval beside it, so neither level has
  // lost its shape.
  EXPECT_NE(text.find("{\\sp{\\sn shapeType}{\\sv 1}}"), std::string::npos) << text;
  EXPECT_NE(text.find("{\\sp{\\sn shapeType}{\\sv 3}}"), std::string::npos) << text;
  int open = 0;
  // A plain count is enough because no id or string in this drawing puts an escaped brace into the
  // text.
  for (char ch : text) open += ch == '{' ? 1 : ch == '}' ? -1 : 0;
  EXPECT_EQ(open, 0);
}

// The count of pictures is kept apart from the plain-picture marker: a group of
// a hundred pictures stays a group with its shape text.
TEST(VmlShapes, AGroupOfManyPicturesKeepsItsShapeText) {
  std::string xml =
      "<w:pict><v:group id=\"g\" style=\"position:absolute;left:0;top:0;width:100pt;height:100pt\" "
      "coordsize=\"100,100\">";
  // Each rectangle carries its own image data, so the conversion counts a hundred pictures within
  // a single drawing.
  for (int i = 0; i < 100; i++)
    xml += "<v:rect style=\"position:absolute;left:0;top:0;width:1;height:1\"><v:imagedata r:id=\"rId" +
           std::to_string(i) + "\"/></v:rect>";
  xml += "</v:group></w:pict>";
  XmlFragment fragment(xml);
  CPicture picture(fragment.Drawing());
  // The flag must still say shape text, whatever number the picture count has reached.
  EXPECT_EQ(picture.GetFlag(), 1);
  std::string text = ShapeText(picture);
  size_t shapes = 0;
  // The brace after shp keeps the group's own {\shpgrp{ out of the count, which leaves the hundred
  // rectangles.
  for (size_t at = text.find("{\\shp{"); at != std::string::npos; at = text.find("{\\shp{", at + 1)) shapes++;
  EXPECT_EQ(shapes, 100u);
}

// Many small shapes in one drawing: the shape text grows by its pieces, every
// shape is kept and the groups balance.
TEST(VmlShapes, TwelveThousandShapesInOneDrawing) {
  std::string xml = "<w:pict>";
  // The left edge is the index without a unit, so it appears unchanged in the text and tells the
  // shapes apart.
  for (int i = 0; i < 12000; i++)
    xml += "<v:rect style=\"position:absolute;left:" + std::to_string(i) + ";top:0;width:1;height:1\"/>";
  xml += "</w:pict>";
  XmlFragment fragment(xml);
  CPicture picture(fragment.Drawing());
  std::string text = ShapeText(picture);
  size_t shapes = 0;
  for (size_t at = text.find("{\\shp{"); at != std::string::npos; at = text.find("{\\shp{", at + 1)) shapes++;
  EXPECT_EQ(shapes, 12000u);
  // The stored length leaves out the closing zero and must match the text after its many
  // extensions; a zero byte inside would make strlen shorter.
  EXPECT_EQ(size_t(picture.GetRTFDataLength()), std::strlen(picture.GetRTFData()));
  // 11999 is the left edge of the last rectangle, so the text was not cut off before its end.
  EXPECT_NE(text.find("\\shpleft11999"), std::string::npos);
  int open = 0;
  for (char ch : text) open += ch == '{' ? 1 : ch == '}' ? -1 : 0;
  EXPECT_EQ(open, 0);
}

TEST(VmlShapes, FillsStrokesAndShadows) {
  // Each row gives a run of neighbouring properties. Where the run goes from fNoshadeHR to
  // fLayoutInCell, it also shows that nothing else was written between them. Line widths and
  // shadow offsets are in EMU: 2pt is 25400 and 3pt is 38100. Blue is 255 * 65536 = 16711680, and
  // gray is 128 in each part, 8421504.
  struct Case {
    const char* name;
    const char* xml;
    const char* properties;
  } cases[] = {
      {"a pattern fill picture marks where the fill goes",
       "<v:rect id=\"r\"><v:fill on=\"t\" src=\"x.png\" type=\"pattern\" color=\"red\"/></v:rect>",
       "{\\sp{\\sn fFilled}{\\sv 1}}{\\sp{\\sn fillType}{\\sv 1}}{\\sp{\\sn fillBlip}{\\sv }}"
       "{\\sp{\\sn fillColor}{\\sv 255}}"},
      {"a line's fill picture is a line fill",
       "<v:line id=\"l\"><v:fill src=\"x.png\" filltype=\"tile\"/></v:line>",
       "{\\sp{\\sn fNoshadeHR}{\\sv 0}}{\\sp{\\sn lineFillBlip}{\\sv }}{\\sp{\\sn fLayoutInCell}"},
      {"a tiled fill picture of a rectangle has no marker",
       "<v:rect id=\"r\"><v:fill src=\"x.png\" type=\"tile\"/></v:rect>",
       "{\\sp{\\sn fNoshadeHR}{\\sv 0}}{\\sp{\\sn fillType}{\\sv 2}}{\\sp{\\sn fLayoutInCell}"},
      {"a stroke",
       "<v:rect id=\"r\"><v:stroke on=\"t\" weight=\"2pt\" color=\"blue\" dashstyle=\"dash\" "
       "endarrow=\"classic\"/>"
       "</v:rect>",
       "{\\sp{\\sn fLine}{\\sv 1}}{\\sp{\\sn lineWidth}{\\sv 25400}}{\\sp{\\sn lineColor}{\\sv 16711680}}"
       "{\\sp{\\sn lineDashing}{\\sv 6}}{\\sp{\\sn lineEndArrowhead}{\\sv 2}}"},
      {"a shadow", "<v:rect id=\"r\"><v:shadow on=\"t\" color=\"gray\" offset=\"2pt,3pt\"/></v:rect>",
       "{\\sp{\\sn fShadow}{\\sv 1}}{\\sp{\\sn shadowColor}{\\sv 8421504}}{\\sp{\\sn shadowOffsetX}{\\sv "
       "25400}}"
       "{\\sp{\\sn shadowOffsetY}{\\sv 38100}}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = Convert(std::string("<w:pict>") + c.xml + "</w:pict>");
    EXPECT_NE(text.find(c.properties), std::string::npos) << text;
  }
  std::string tiled =
      Convert("<w:pict><v:rect id=\"r\"><v:fill src=\"x.png\" type=\"tile\"/></v:rect></w:pict>");
  // The table can only show what is present, so the missing marker needs its own check. "Blip"
  // matches both fillBlip and lineFillBlip.
  EXPECT_EQ(tiled.find("Blip"), std::string::npos);
}

TEST(VmlShapes, TextBoxReferencesNameTheStoryMadeFromTheId) {
  // The name is the id between the marks UUTT8SS and VV9WW. A character that cannot stand in a
  // name becomes an underscore and two hex digits, so a blank is _20 and the underscore itself
  // _5F. A V pair in the id is written _56_56, so that the end mark cannot occur inside the name.
  struct Case {
    const char* name;
    std::string id;         // as written in the XML
    std::string reference;  // empty: none
  } cases[] = {
      {"a blank", "Text Box 2", " UUTT8SSText_20Box_202VV9WW"},
      {"RTF syntax", "a}{b\\c", " UUTT8SSa_7D_7Bb_5CcVV9WW"},
      {"the end marker", "xVV9WWy", " UUTT8SSx_56_569WWyVV9WW"},
      {"a name that fits a story name", std::string(127, 'a'), " UUTT8SS" + std::string(127, 'a') + "VV9WW"},
      {"a name too long for a story name", std::string(42, ' ') + "ab", ""},
  };
  // The length that counts is the one after escaping. 127 letters still fit, but 42 blanks and two
  // letters make 42 * 3 + 2 = 128 characters and get no reference, though the id itself is much
  // shorter.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = Convert("<w:pict><v:shape id=\"" + c.id +
                               "\" style=\"position:absolute;left:0\"><v:textbox/></v:shape></w:pict>");
    if (!c.reference.empty()) {
      EXPECT_NE(text.find("{\\shptxt" + c.reference + "}"), std::string::npos) << text;
    } else {
      // Without a name the whole shptxt group is left out; neither a shortened name nor an empty
      // group may remain.
      EXPECT_EQ(text.find("UUTT8SS"), std::string::npos) << text;
      EXPECT_EQ(text.find("shptxt"), std::string::npos) << text;
    }
    // Whatever the id holds, the shape text's groups balance.
    int depth = 0;
    for (size_t i = 0; i < text.size(); i++) {
      // A backslash takes the next character with it, so an escaped brace is not counted as a
      // group and the second half of an escaped backslash does not start a new escape. In a
      // control word this skips just its first letter.
      if (text[i] == '\\') {
        i++;
        continue;
      }
      if (text[i] == '{') depth++;
      if (text[i] == '}') {
        // The depth may not fall below zero at any point; the final sum alone would also accept a
        // closing brace that comes before its opening one.
        EXPECT_GE(--depth, 0) << text;
      }
    }
    EXPECT_EQ(depth, 0) << text;
  }
}

TEST(VmlShapes, PolylinePointsFarApartStayInRange) {
  // Points at both ends of the 32-bit range: the offsets from the smallest
  // point do not fit 32 bits and are held to the largest number.
  std::string text =
      Convert("<w:pict><v:polyline id=\"p\" points=\"-99999999999,0,99999999999,99999999999\"/></w:pict>");
  // The points are held to the range first: -99999999999 becomes -2147483647 and 99999999999
  // becomes 2147483647.
  EXPECT_NE(text.find("\\shpleft-2147483647\\shptop0\\shpright2147483647\\shpbottom2147483647"),
            std::string::npos)
      << text;
  // Vertices are offsets from the smallest x and y. Across x that is 2147483647 + 2147483647 =
  // 4294967294, which in 32 bits would wrap to -2, so it is held at 2147483647; the smallest point
  // itself becomes (0,0).
  EXPECT_NE(text.find("{\\sp{\\sn pVerticies}{\\sv 8;2;(0,0);(2147483647,2147483647)}}"), std::string::npos)
      << text;
}

}  // namespace
