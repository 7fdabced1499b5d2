/*
 * FindImages walks the pages in order with one Walker. Each page's own content is parsed for
 * inline images first. Its resources are then searched for image XObjects, and the walk descends
 * into forms, tiling patterns and Type 3 glyph procedures, whose content is parsed the same way.
 * visited_ and seen_images_ live across pages, so a shared stream is parsed once and a shared
 * image listed once, under the first page that reaches it. inline_counter_ restarts on each page,
 * and every collector on that page shares it. Parse errors are caught per content stream and
 * reported as problems, and the walk goes on.
 */
#include "pdf_image_walk.h"

#include <exception>
#include <set>

#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

namespace pdfcodec {
namespace {

// Bounds the mutual recursion of ContentStream and Resources, which adds one level per nested
// form, pattern or glyph procedure.
constexpr int kMaxDepth = 64;  // forms inside forms inside patterns ...

// Collects the inline images of one content stream: BI, its key and value
// operands, ID, the image data, EI.
class InlineImageCollector : public QPDFObjectHandle::ParserCallbacks {
 public:
  InlineImageCollector(int page, QPDFObjectHandle resources, int& counter, std::vector<ImageUse>& images)
      : page_(page), resources_(resources), counter_(counter), images_(images) {}

  // Works as a small state machine: BI opens an image, and operands gathered after it are the key
  // and value pairs. At ID they become dict_, and the inline image object that follows is recorded
  // with it.
  void handleObject(QPDFObjectHandle object) override {
    if (object.isOperator()) {
      const std::string op = object.getOperatorValue();
      if (op == "BI") {
        in_image_ = true;
        operands_.clear();
      } else if (op == "ID" && in_image_) {
        dict_ = QPDFObjectHandle::newDictionary();
        // Odd trailing operands and non-name keys are dropped; a repeated key keeps its last
        // value.
        for (std::size_t i = 0; i + 1 < operands_.size(); i += 2)
          if (operands_[i].isName()) dict_.replaceKey(operands_[i].getName(), operands_[i + 1]);
      } else if (op == "EI") {
        in_image_ = false;
      }
      // Clearing after every other operator keeps ordinary operands and earlier images' pairs out
      // of the next dictionary.
      if (op != "BI") operands_.clear();
      return;
    }
    if (object.isInlineImage()) {
      // An image value with no BI and ID before it, or a second one after dict_ was consumed, is
      // ignored.
      if (!in_image_ || !dict_.isDictionary()) return;
      ImageUse use;
      use.page = page_;
      use.dict = dict_;
      use.resources = resources_;
      use.inline_data = object.getInlineImageValue();
      // Pre-increment makes the numbers 1-based; the counter is the Walker's, so numbering
      // continues across forms on the same page.
      use.inline_number = ++counter_;
      images_.push_back(use);
      dict_ = QPDFObjectHandle();
      return;
    }
    if (in_image_) operands_.push_back(object);
  }
  void handleEOF() override {}

 private:
  int page_;
  QPDFObjectHandle resources_;
  int& counter_;
  std::vector<ImageUse>& images_;
  bool in_image_ = false;
  std::vector<QPDFObjectHandle> operands_;
  QPDFObjectHandle dict_;
};

class Walker {
 public:
  Walker(std::vector<ImageUse>& images, std::vector<std::string>* problems) : images_(images), problems_(problems) {}

  void Page(QPDFPageObjectHelper page, int number) {
    page_ = number;
    inline_counter_ = 0;
    QPDFObjectHandle resources = page.getAttribute("/Resources", false);
    InlineImageCollector collector(page_, resources, inline_counter_, images_);
    // Images found before a parse error stay in images_, because the collector appends as it goes.
    Guard("page " + std::to_string(number) + " contents", [&] { page.parseContents(&collector); });
    Resources(resources, 0);
  }

 private:
  template <class Action>
  void Guard(const std::string& what, Action action) {
    try {
      action();
    } catch (const std::exception& e) {
      if (problems_) problems_->push_back(what + ": " + e.what());
    }
  }

  // A form, tiling pattern or glyph procedure: its inline images and the
  // images of its own resources (or of the ones it inherits).
  void ContentStream(QPDFObjectHandle stream, QPDFObjectHandle inherited, int depth) {
    // visited_ is keyed by object and generation, so a form used on several pages keeps the page
    // number and resources of its first use.
    if (!stream.isStream() || depth > kMaxDepth || !visited_.insert(stream.getObjGen()).second) return;
    QPDFObjectHandle own = stream.getDict().getKey("/Resources");
    QPDFObjectHandle resources = own.isDictionary() ? own : inherited;
    InlineImageCollector collector(page_, resources, inline_counter_, images_);
    Guard("object " + stream.getObjGen().unparse(' ') + " contents",
          [&] { QPDFObjectHandle::parseContentStream(stream, &collector); });
    Resources(resources, depth + 1);
  }

  void Resources(QPDFObjectHandle resources, int depth) {
    if (!resources.isDictionary() || depth > kMaxDepth) return;
    QPDFObjectHandle xobjects = resources.getKey("/XObject");
    if (xobjects.isDictionary())
      for (auto [name, xobject] : xobjects.getDictAsMap()) {
        if (!xobject.isStream()) continue;
        QPDFObjectHandle subtype = xobject.getDict().getKey("/Subtype");
        if (subtype.isNameAndEquals("/Image")) {
          if (!seen_images_.insert(xobject.getObjGen()).second) continue;
          ImageUse use;
          use.page = page_;
          use.stream = xobject;
          use.dict = xobject.getDict();
          images_.push_back(use);
        } else if (subtype.isNameAndEquals("/Form")) {
          // The form receives the enclosing resources to fall back on when it has none of its own.
          ContentStream(xobject, resources, depth);
        }
      }
    QPDFObjectHandle patterns = resources.getKey("/Pattern");
    if (patterns.isDictionary())
      for (auto [name, pattern] : patterns.getDictAsMap()) ContentStream(pattern, resources, depth);
    QPDFObjectHandle fonts = resources.getKey("/Font");
    if (fonts.isDictionary())
      for (auto [name, font] : fonts.getDictAsMap()) {
        if (!font.isDictionary() || !font.getKey("/Subtype").isNameAndEquals("/Type3")) continue;
        QPDFObjectHandle own = font.getKey("/Resources");
        QPDFObjectHandle procs = font.getKey("/CharProcs");
        if (!procs.isDictionary()) continue;
        for (auto [glyph, proc] : procs.getDictAsMap())
          ContentStream(proc, own.isDictionary() ? own : resources, depth);
      }
  }

  std::vector<ImageUse>& images_;
  std::vector<std::string>* problems_;
  std::set<QPDFObjGen> visited_, seen_images_;
  int page_ = 0;
  int inline_counter_ = 0;
};

}  // namespace

std::vector<ImageUse> FindImages(QPDF& pdf, std::vector<std::string>* problems) {
  std::vector<ImageUse> images;
  Walker walker(images, problems);
  int number = 0;
  for (auto& page : QPDFPageDocumentHelper(pdf).getAllPages()) walker.Page(page, ++number);
  return images;
}

}  // namespace pdfcodec
