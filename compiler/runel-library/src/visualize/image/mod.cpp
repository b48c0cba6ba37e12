// The image element: its construction and set rules, which read the files they name at once, and
// its decoding into a shared `Image`.
#include "runel/library/gen/visualize/image.gen.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "runel/library/engine/engine.h"
#include "runel/library/engine/sink.h"
#include "runel/library/foundations/args.h"
#include "runel/library/load_error.h"
#include "runel/library/text/font_list.h"
#include "runel/library/text/text_styles.h"
#include "runel/memo/cache.h"

namespace runel {

namespace {

// Bytes handed over directly need no world and have no file, so that field stays empty. Everything
// else is read through the world at once, which means a missing file already fails here and not
// when the image is decoded. `source` is moved from only after the load has used it.
SourceResult<LoadedSource> load_source(Engine& engine, Spanned<DataSource> source) {
  if (const Bytes* bytes = source.v.bytes()) return LoadedSource{source.v, LoadedData{source.span, std::nullopt, *bytes}};
  if (!engine.world) return Err(diag::internal_error("no world to read the image from").into_diagnostics(source.span));
  LoadedData loaded = RUNEL_TRY(Load::load(source, *engine.world));
  return LoadedSource{std::move(source.v), std::move(loaded)};
}

// The named arguments of both the constructor and set rules, in their fixed order; `icc` is read
// when it is given.
SourceResult<void> take_settings(Engine& engine, Args& args, ImageElem& elem) {
  // An argument that is not given leaves its field unset, which `set` relies on to tell which
  // styles to push. The first argument that fails ends the function, so this order also decides
  // which of several errors the user sees.
  elem.format = RUNEL_TRY(args.take_named<Smart<ImageFormat>>("format"));
  elem.width = RUNEL_TRY(args.take_named<Smart<Rel<Length>>>("width"));
  elem.height = RUNEL_TRY(args.take_named<Sizing>("height"));
  elem.alt = RUNEL_TRY(args.take_named<std::optional<Str>>("alt"));
  elem.page = RUNEL_TRY(args.take_named<NonZero<uint64_t>>("page"));
  elem.fit = RUNEL_TRY(args.take_named<ImageFit>("fit"));
  elem.scaling = RUNEL_TRY(args.take_named<Smart<ImageScaling>>("scaling"));
  std::optional<Spanned<Smart<DataSource>>> icc = RUNEL_TRY(args.take_named<Spanned<Smart<DataSource>>>("icc"));
  // There are three outcomes. Without the argument `elem.icc` stays unset and the style chain
  // decides, an explicit auto overrides an inherited profile, and a source is loaded now, with
  // errors placed at the argument's own span.
  if (icc) {
    if (icc->v.is_auto()) {
      elem.icc = Smart<LoadedSource>::auto_();
    } else {
      LoadedSource loaded = RUNEL_TRY(load_source(engine, Spanned<DataSource>(icc->v.custom_value(), icc->span)));
      elem.icc = Smart<LoadedSource>::custom(std::move(loaded));
    }
  }
  return {};
}

// The view is built with an explicit length, so zero bytes in binary data do not end the search
// early.
bool contains(std::span<const uint8_t> data, std::string_view needle) {
  auto bytes = reinterpret_cast<const char*>(data.data());
  return std::string_view(bytes, data.size()).find(needle) != std::string_view::npos;
}

// The format the data's leading bytes show.
SourceResult<ImageFormat> detect_format(std::span<const uint8_t> data, Span span) {
  // The cast relies on the raster kinds having the same numeric values in `ExchangeFormat` and
  // `ImageFormat::Kind`; reordering either enum alone would silently mix up formats.
  if (std::optional<ExchangeFormat> raster = detect_exchange_format(data))
    return ImageFormat::of(static_cast<ImageFormat::Kind>(*raster));
  // These two bytes open a gzip stream. The stream is not unpacked here: gzip data simply counts
  // as a compressed SVG.
  if (data.size() >= 2 && data[0] == 0x1F && data[1] == 0x8B) return ImageFormat::of(ImageFormat::Kind::Svg);
  // The textual markers are sought in the first 2048 bytes only, which bounds the work on large
  // files. The `min` is needed because `first` must not be asked for more bytes than there are. A
  // head with both markers counts as SVG, since that test comes first.
  std::span<const uint8_t> head = data.first(std::min<size_t>(data.size(), 2048));
  if (contains(head, "http://www.w3.org/2000/svg")) return ImageFormat::of(ImageFormat::Kind::Svg);
  if (contains(head, "%PDF-")) return ImageFormat::of(ImageFormat::Kind::Pdf);
  return Err(Diagnostics{CompilerDiagnostic::error_at_str(span, "unknown image format")});
}

// An explicit format wins, then the file extension, then the data itself. A JPEG stored as
// `photo.png` is therefore taken for a PNG unless the format is given, because the data is not
// consulted once the extension is known.
SourceResult<ImageFormat> determine_format(const ImageElem& elem, Span span, StyleChain styles) {
  Smart<ImageFormat> given = elem.format_with(styles);
  if (given.is_custom()) return given.custom_value();
  // A path is resolved relative to the file the span belongs to. A detached span has no such file,
  // so its `id()` must not be dereferenced, and the data decides instead.
  if (const PathOrStr* path = elem.source.source.path(); path && !span.is_detached()) {
    // A path that does not resolve only leaves the choice to the data.
    HintedResult<RootedPath> resolved = path->resolve(*span.id());
    if (resolved.is_ok())
      if (std::optional<ImageFormat> format = format_from_extension(resolved.value().path)) return *format;
  }
  return detect_format(elem.source.loaded.data.deref(), span);
}

// An element of the source alone; the settings and the locale unset.
ImageElem with_source(LoadedSource source) { return ImageElem{std::move(source), {}, {}, {}, {}, {}, {}, {}, {}, {}}; }

// The page the element asks for, or the load and page errors in the user's terms; warns about
// optional content, which the export cannot honour.
SourceResult<PdfImage> load_pdf(const ImageElem& elem, Engine& engine, Span span, StyleChain styles) {
  const LoadedData& loaded = elem.source.loaded;
  Result<PdfDocument, PdfLoadFailure> document = PdfDocument::new_(loaded.data);
  if (document.is_err()) {
    bool encrypted = document.error() == PdfLoadFailure::Encrypted;
    LoadError error =
        LoadError::new_(LoadPosition::binary(), "failed to load PDF",
                        encrypted ? "the PDF is encrypted or password-protected" : "the PDF could not be loaded");
    CompilerDiagnostic diag = diag::load_err_in_binary(loaded, error.position, std::move(error.message));
    if (encrypted)
      diag = std::move(diag)
                 .and_hint_str("such PDFs are currently not supported")
                 .and_hint_str("preprocess the PDF to remove the encryption");
    else
      diag = std::move(diag).and_hint_str("perhaps the PDF file is malformed");
    return Err(Diagnostics{std::move(diag)});
  }
  // This is only a warning, so the page is still loaded and returned.
  if (document.value().has_optional_content()) {
    engine.sink.warn(CompilerDiagnostic::warning_at(span, SharedString("PDF contains optional content groups"))
                         .and_hint_str("the image might display incorrectly in PDF export")
                         .and_hint_str("preprocess the PDF to flatten or remove optional content groups"));
  }
  uint64_t page = elem.page_with(styles).get();
  // The count must be taken before the next statement, which moves the document out of `document`;
  // the hint below still needs it.
  size_t count = document.value().page_count();
  // Users count pages from 1 and `PdfImage` from 0, so page 3 becomes index 2. The `NonZero` type
  // rules out page 0, so the subtraction cannot wrap around. Asking for page 5 of a two-page
  // document gives no image and ends in the error below with the hint "the document only has 2
  // pages".
  std::optional<PdfImage> image = PdfImage::new_(document.release_value(), page - 1);
  if (!image) {
    LoadError error =
        LoadError::new_(LoadPosition::binary(), "failed to load PDF", "page " + std::to_string(page) + " does not exist");
    std::string hint = "the document only has " + std::to_string(count) + (count == 1 ? " page" : " pages");
    return Err(Diagnostics{
        diag::load_err_in_binary(loaded, error.position, std::move(error.message)).and_hint_str(hint)});
  }
  return std::move(*image);
}

// The cache is created on first use and never deleted, so no destructor runs at process exit while
// something may still use it. The raster, SVG and PDF constructors all share it, which is why
// their keys start with the kind.
memo::Cache<std::shared_ptr<const Image>>& image_cache() {
  static auto* cache = new memo::Cache<std::shared_ptr<const Image>>("image");
  return *cache;
}

}  // namespace

// The extension must equal a table entry exactly. No extension or an unlisted one gives no format,
// and `determine_format` then falls back to the data.
std::optional<ImageFormat> format_from_extension(const VirtualPath& path) {
  std::optional<std::string_view> ext = path.extension();
  if (!ext) return std::nullopt;
  using K = ImageFormat::Kind;
  static constexpr std::pair<std::string_view, K> table[] = {
      {"png", K::Png}, {"jpg", K::Jpg}, {"jpeg", K::Jpg}, {"gif", K::Gif},
      {"webp", K::Webp}, {"svg", K::Svg}, {"svgz", K::Svg}, {"pdf", K::Pdf},
  };
  for (const auto& [name, kind] : table)
    if (*ext == name) return ImageFormat::of(kind);
  return std::nullopt;
}

// The key covers every input that shapes the image, so equal inputs share one `Image`. A new
// parameter must go into the hash as well, or images that differ only in it would be confused.
std::shared_ptr<const Image> Image::new_(RasterImage raster, std::optional<Str> alt,
                                         std::optional<ImageScaling> scaling) {
  StableHasher h;
  h.write_usize(static_cast<uint64_t>(Kind::Raster));
  raster.hash(h);
  stable_hash(h, alt);
  // Whether a scaling is set is hashed ahead of its value, so an unset scaling differs from every
  // set one, including the one whose numeric value is 0.
  h.write_usize(scaling ? 1 : 0);
  if (scaling) h.write_usize(static_cast<uint64_t>(*scaling));
  u128 key = h.finish128();
  // The key has to be finished before this point, because the lambda moves `raster` and `alt`
  // away. The image also stores the key.
  return image_cache().call(key, [&] {
    return std::make_shared<const Image>(std::move(raster), std::move(alt), scaling, key);
  });
}

// The key is built by the same scheme as for raster images, but led by the SVG kind.
std::shared_ptr<const Image> Image::new_svg(SvgImage svg, std::optional<Str> alt,
                                            std::optional<ImageScaling> scaling) {
  StableHasher h;
  h.write_usize(static_cast<uint64_t>(Kind::Svg));
  svg.hash(h);
  stable_hash(h, alt);
  h.write_usize(scaling ? 1 : 0);
  if (scaling) h.write_usize(static_cast<uint64_t>(*scaling));
  u128 key = h.finish128();
  return image_cache().call(key, [&] {
    return std::make_shared<const Image>(std::move(svg), std::move(alt), scaling, key);
  });
}

// The PDF's part of the key comes from `PdfImage::hash`, which covers the document and the page
// index, so two pages of one document are separate images.
std::shared_ptr<const Image> Image::new_pdf(PdfImage pdf, std::optional<Str> alt, std::optional<ImageScaling> scaling) {
  StableHasher h;
  h.write_usize(static_cast<uint64_t>(Kind::Pdf));
  pdf.hash(h);
  stable_hash(h, alt);
  h.write_usize(scaling ? 1 : 0);
  if (scaling) h.write_usize(static_cast<uint64_t>(*scaling));
  u128 key = h.finish128();
  return image_cache().call(
      key, [&] { return std::make_shared<const Image>(std::move(pdf), std::move(alt), scaling, key); });
}

SourceResult<Content> ImageElem::construct(Engine& engine, Args& args) {
  Spanned<DataSource> source = RUNEL_TRY(args.expect_positional<Spanned<DataSource>>("source"));
  // The source is loaded before the settings are taken, so an unreadable file is reported ahead of
  // a bad named argument.
  ImageElem elem = with_source(RUNEL_TRY(load_source(engine, std::move(source))));
  RUNEL_TRY(take_settings(engine, args, elem));
  return pack(std::move(elem));
}

SourceResult<Styles> ImageElem::set(Engine& engine, Args& args) {
  // The empty source is a placeholder that lets `take_settings` serve set rules too. It never
  // reaches the styles, as only the settings are pushed below.
  ImageElem given = with_source(LoadedSource{DataSource(Bytes()), LoadedData{}});
  RUNEL_TRY(take_settings(engine, args, given));
  Styles styles;
  // Only settings that were given become styles. Pushing unset ones would hide values from outer
  // set rules.
  if (given.format) styles.push(set_format(std::move(*given.format)));
  if (given.width) styles.push(set_width(std::move(*given.width)));
  if (given.height) styles.push(set_height(std::move(*given.height)));
  if (given.alt) styles.push(set_alt(std::move(*given.alt)));
  if (given.page) styles.push(set_page(std::move(*given.page)));
  if (given.fit) styles.push(set_fit(*given.fit));
  if (given.scaling) styles.push(set_scaling(*given.scaling));
  if (given.icc) styles.push(set_icc(std::move(*given.icc)));
  return styles;
}

SourceResult<void> ImageElem::synthesize(Content& content, Engine&, StyleChain styles) {
  // Copy on write: other handles onto the box keep the element as it was.
  unpack_mut<ImageElem>(content).locale = Locale::get_in(styles);
  return {};
}

// The format is settled first, and then one of three routes is taken: SVG, PDF or raster. Each
// ends in an `Image` constructor that goes through the shared cache. Settings are read with the
// styles, so values from set rules count where the element has none of its own.
SourceResult<std::shared_ptr<const Image>> ImageElem::decode(const Content& content, Engine& engine,
                                                              StyleChain styles) {
  const ImageElem& elem = unpack<ImageElem>(content);
  Span span = content.span();
  ImageFormat format = RUNEL_TRY(determine_format(elem, span, styles));
  const Bytes& data = elem.source.loaded.data;

  if (format.kind() == ImageFormat::Kind::Svg && contains(data.deref(), "<foreignObject")) {
    engine.sink.warn(CompilerDiagnostic::warning_at(span, SharedString("image contains foreign object"))
                         .and_hint_str("SVG images with foreign objects might render incorrectly in Runel")
                         .and_hint_str("see https://runel.dev/issues/svg-foreign-objects for more information"));
  }
  Smart<ImageScaling> scaling = elem.scaling_with(styles);
  std::optional<ImageScaling> hint;
  // Automatic scaling is passed on as no hint at all, so it shares a cache key with other images
  // without one.
  if (scaling.is_custom()) hint = scaling.custom_value();

  if (format.kind() == ImageFormat::Kind::Svg) {
    if (!engine.world) return Err(diag::internal_error("no world to load the image with").into_diagnostics(span));
    // The names are copied into owned strings in the order of the font list, so the SVG loader
    // sees the same priority as the surrounding text.
    std::vector<std::string> families;
    FontFamilies list = text::families(styles);
    while (const FontFamily* family = list.next()) families.emplace_back(family->as_str());
    const LoadedData& loaded = elem.source.loaded;
    Result<SvgImage, LoadError> svg = SvgImage::with_fonts_images(data, *engine.world, families, loaded.file);
    if (svg.is_err()) {
      // SVG is text: the error points into the file, at its position or at the whole of it.
      LoadError error = svg.release_error();
      return Err(Diagnostics{diag::load_err_in_text(loaded, error.position,
                                                    std::move(error.message))});
    }
    return Image::new_svg(svg.release_value(), elem.alt_with(styles), hint);
  }
  if (format.kind() == ImageFormat::Kind::Pdf) {
    PdfImage pdf = RUNEL_TRY(load_pdf(elem, engine, span, styles));
    return Image::new_pdf(std::move(pdf), elem.alt_with(styles), hint);
  }

  // The profile is looked up only on the raster route; SVG and PDF images have returned by now. An
  // automatic setting leaves `profile` empty.
  Smart<LoadedSource> icc = elem.icc_with(styles);
  std::optional<Bytes> profile;
  if (icc.is_custom()) profile = icc.custom_value().loaded.data;
  // Dereferencing `as_raster()` depends on the two branches above having returned for SVG and PDF.
  // A new format that is not raster needs its own branch before this line.
  MessageResult<RasterImage> raster = RasterImage::new_impl(data, *format.as_raster(), std::move(profile));
  if (raster.is_err()) return Err(Diagnostics{CompilerDiagnostic::error_at(span, raster.error())});
  return Image::new_(raster.release_value(), elem.alt_with(styles), hint);
}

}  // namespace runel
