// The names a walk finds, sorted folder by folder and handed out in natural order.

#include "scan/found_files.hpp"

#include <algorithm>
#include <numeric>
#include <optional>
#include <type_traits>

#include "os/path_text.hpp"
#include "scan/scanner.hpp"

namespace glimmerdeck {

namespace {

// ORs every byte together: the result stays below 0x80 only if no byte has its high bit set, which
// is a quicker test than full validation.
bool is_ascii(std::string_view text) {
    unsigned char any = 0;
    for (const char c : text) any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

bool is_utf8(std::string_view text) { return is_ascii(text) || is_valid_utf8(text); }

std::uint32_t narrow(std::size_t value) { return static_cast<std::uint32_t>(value); }

// Throws ScanStopped once the control says stop, looking at it every few thousand calls.
class StopCheck {
public:
    explicit StopCheck(const ScanControl& control) : control_(control) {}
    void operator()() {
        // Checks only when the counter is a multiple of 4096, so stopping takes effect within 4096
        // calls. Wrapping at 2^32 keeps that rhythm.
        if ((++calls_ & 4095) == 0 && control_.stopped()) throw ScanStopped{};
    }

private:
    const ScanControl& control_;
    std::uint32_t calls_ = 0;
};

}  // namespace

// A part begins with no folder, an empty file range at the current end of files_, all names
// assumed UTF-8, and no warnings. `index` is later used to put parts in walk order.
void FoundFiles::start_part(std::size_t index) {
    parts_.push_back({index, no_folder, files_.size(), files_.size(), true, {}});
}

FoundFiles::Part& FoundFiles::part() {
    // Visitor calls that arrive before any start_part go into an implicit part 0.
    if (parts_.empty()) start_part(0);
    return parts_.back();
}

// A UTF-8 name is stored once, followed by its suffix, with native_length 0. Any other name is
// stored as its lossy text and suffix, then its native bytes and suffix. native_length counts the
// native bytes without the suffix.
FoundFiles::NameSpan FoundFiles::append_name(std::string_view native, std::string_view suffix) {
    const std::uint64_t offset = buffer_.size();
    if (is_utf8(native)) {
        make_room(buffer_, native.size() + suffix.size());
        buffer_.append(native).append(suffix);
        return {offset, narrow(native.size() + suffix.size()), 0};
    }
    // One such name turns off sort_part for this part and sends the final emit through
    // emit_sorted_paths.
    all_utf8_ = false;
    part().all_utf8 = false;
    const std::string text = utf8_lossy(native);
    make_room(buffer_, text.size() + native.size() + 2 * suffix.size());
    buffer_.append(text).append(suffix).append(native).append(suffix);
    return {offset, narrow(text.size() + suffix.size()), narrow(native.size())};
}

void FoundFiles::folder_opened(std::string_view name) {
    Part& current = part();
    const bool first = open_folders_.empty();
    // The root of the scan has no name, and its files' paths no prefix.
    const NameSpan key = append_name(name, first && name.empty() ? "" : "/");
    const std::uint32_t parent = first ? no_folder : open_folders_.back();
    const std::uint32_t parent_prefix = first ? 0 : folders_[parent].prefix_length;
    const auto index = narrow(folders_.size());
    // Only the first folder of a part becomes its top folder; later top-level folders in the same
    // part do not replace it.
    if (first && current.folder == no_folder) current.folder = index;
    open_folders_.push_back(index);
    // Files are attached as they arrive. Since a folder's own files all come before its first
    // subfolder opens, each folder's files form one contiguous range.
    folders_.push_back({key.offset, parent, key.text_length, key.native_length, parent_prefix + key.text_length,
                        files_.size(), files_.size()});
}

void FoundFiles::folder_done() {
    open_folders_.pop_back();
    publish_found();
}

void FoundFiles::publish_found() {
    if (found_ == nullptr || published_ == files_.size()) return;
    // Adds only the files not yet counted, so the shared counter sees each file once.
    found_->fetch_add(files_.size() - published_, std::memory_order_relaxed);
    published_ = files_.size();
}

// The folder argument is unused: the file belongs to the innermost open folder. Files without a
// known media extension are dropped before anything is stored.
void FoundFiles::file(std::string_view, std::string_view name) {
    const auto extension = file_name_extension(name);
    if (!extension) return;
    const auto extension_index = media_extension_index(*extension);
    if (!extension_index) return;
    // A file that arrives with no folder open gets an unnamed root folder.
    if (open_folders_.empty()) folder_opened({});

    const std::uint32_t folder = open_folders_.back();
    const NameSpan name_span = append_name(name, {});
    make_room(files_, 1);
    // Offsets fit in 40 bits (a terabyte of names) and name texts in 24.
    files_.push_back({name_span.offset & 0xFF'FFFF'FFFFu, name_span.text_length & 0xFF'FFFFu, folder,
                      static_cast<std::uint16_t>(name_span.native_length), *extension_index});
    Folder& holder = folders_[folder];
    holder.end_file = files_.size();
    parts_.back().end_file = files_.size();
    // Adds the length of the file's whole relative path text, prefix and name; emit_sorted_paths
    // reserves this total.
    text_bytes_ += holder.prefix_length + name_span.text_length;
    // Publishes in batches of 32 so that the counter also moves inside large folders.
    if (files_.size() - published_ >= 32) publish_found();
}

void FoundFiles::error(std::string description) { part().warnings.push_back("Error reading path: " + description); }

std::string_view FoundFiles::text_of(const FoundFile& found) const {
    return {buffer_.data() + found.name_offset, found.text_length};
}

FoundFiles::Name FoundFiles::file_name(std::size_t file) const {
    const FoundFile& found = files_[file];
    const std::string_view text(buffer_.data() + found.name_offset, found.text_length);
    // When the name is not UTF-8, its native bytes start right after the text.
    if (found.native_length == 0) return {text, text};
    return {text, {text.data() + text.size(), found.native_length}};
}

FoundFiles::Name FoundFiles::folder_key(std::uint32_t folder) const {
    const Folder& held = folders_[folder];
    const std::string_view text(buffer_.data() + held.key_offset, held.key_length);
    if (held.native_length == 0) return {text, text};
    // The +1 includes the "/" stored after a folder's native bytes, so native and text keys both
    // end in a slash.
    return {text, {text.data() + text.size(), held.native_length + 1}};
}

FoundFiles::Contents FoundFiles::contents(std::uint32_t folder) const {
    const Folder& held = folders_[folder];
    // child_start_ and children_ are filled by sort_subfolders, which has to run before this.
    return {held.first_file, held.end_file, children_.data() + child_start_[folder],
            children_.data() + child_start_[folder + 1]};
}

// Sorts files in every folder from the current part's first folder to the end, so it is meant to
// be called while this part's folders are the last ones added. It is skipped when a name in the
// part is not UTF-8, since the whole-path sort orders those files instead.
void FoundFiles::sort_part(const ScanControl& control) {
    const Part& current = part();
    if (!current.all_utf8 || current.folder == no_folder) return;
    StopCheck check(control);
    // Each name's key is made once; the keys settle nearly every comparison.
    for (std::size_t f = current.folder; f < folders_.size(); ++f) {
        const auto first = static_cast<std::ptrdiff_t>(folders_[f].first_file);
        const auto end = static_cast<std::ptrdiff_t>(folders_[f].end_file);
        // A range of fewer than two files is already sorted.
        if (end - first < 2) continue;
        sort_scratch_.clear();
        for (auto file = files_.begin() + first; file != files_.begin() + end; ++file)
            sort_scratch_.push_back({natural_key(text_of(*file)), *file});
        std::sort(sort_scratch_.begin(), sort_scratch_.end(), [&](const KeyedFile& x, const KeyedFile& y) {
            check();
            return natural_less(text_of(x.file), x.key, text_of(y.file), y.key);
        });
        // Writes the sorted records back over the folder's own range.
        std::transform(sort_scratch_.begin(), sort_scratch_.end(), files_.begin() + first,
                       [](const KeyedFile& keyed) { return keyed.file; });
    }
}

void FoundFiles::sort_subfolders(const ScanControl& control) {
    const std::size_t count = folders_.size();
    // Builds a compressed child table. For example, folders 1 and 2 with parent 0 out of three
    // folders give counts {0,2,0,0}, starts {0,2,2,2}, and children_ {1,2}.
    child_start_.assign(count + 1, 0);
    for (const Folder& folder : folders_)
        if (folder.parent != no_folder) ++child_start_[folder.parent + 1];
    std::partial_sum(child_start_.begin(), child_start_.end(), child_start_.begin());
    children_.resize(child_start_.back());
    // Per-parent write positions, so that children keep index order before they are sorted.
    std::vector<std::uint32_t> next(child_start_.begin(), child_start_.end() - 1);
    for (std::size_t k = 0; k < count; ++k)
        if (folders_[k].parent != no_folder) children_[next[folders_[k].parent]++] = narrow(k);
    StopCheck check(control);
    for (std::size_t f = 0; f < count; ++f) {
        std::sort(children_.begin() + child_start_[f], children_.begin() + child_start_[f + 1],
                  [&](std::uint32_t x, std::uint32_t y) {
                      check();
                      // Keys end in "/", matching the keys the emitters compare against file
                      // names.
                      return natural_cmp(folder_key(x).text, folder_key(y).text) < 0;
                  });
    }
}

std::size_t FoundTree::file_count() const {
    std::size_t count = root.file_count();
    for (const FoundFiles& walker : walkers) count += walker.file_count();
    return count;
}

std::size_t FoundTree::text_bytes() const {
    std::size_t bytes = root.text_bytes();
    for (const FoundFiles& walker : walkers) bytes += walker.text_bytes();
    return bytes;
}

namespace {

// One part of the walk and the listing that holds it, const or not as the tree.
template <class Tree>
struct PartRef {
    using Listing = std::conditional_t<std::is_const_v<Tree>, const FoundFiles, FoundFiles>;
    using Part = std::conditional_t<std::is_const_v<Tree>, const FoundFiles::Part, FoundFiles::Part>;
    Listing* listing;
    Part* part;
};

// The root's own listing, then the root's subfolders in the order the root listed them.
template <class Tree>
std::vector<PartRef<Tree>> parts_in_walk_order(Tree& tree) {
    std::vector<PartRef<Tree>> parts;
    for (auto& part : tree.root.parts()) parts.push_back({&tree.root, &part});
    const auto first_subfolder = static_cast<std::ptrdiff_t>(parts.size());
    for (auto& walker : tree.walkers)
        for (auto& part : walker.parts()) parts.push_back({&walker, &part});
    // The root's parts keep their own order first. Walker parts from all listings are then ordered
    // by the index given to start_part.
    std::sort(parts.begin() + first_subfolder, parts.end(),
              [](const auto& x, const auto& y) { return x.part->index < y.part->index; });
    return parts;
}

// Folder by folder, depth first, each folder's files and subfolders merged by name; every name is
// UTF-8 here, so the native forms are the texts. This equals sorting the whole relative paths:
// a path ends its folder's name with "/", which ends any digit run, so two paths that part in
// different folders are ordered by those folders' names alone, and a file against a subfolder's
// content by the file's name against the subfolder's name followed by "/". Folder contents
// therefore stay together.
class TreeEmitter {
public:
    TreeEmitter(const FoundTree& tree, const FoundPathSink& sink, const ScanControl& control)
        : sink_(sink), check_(control) {
        // The root's subfolders, each the first folder of a part that a walker found.
        for (const FoundFiles& walker : tree.walkers)
            for (const auto& part : walker.parts())
                if (part.folder != FoundFiles::no_folder) root_children_.push_back({&walker, part.folder});
        // Sorted once, up front, because these children come from different listings and are not
        // in any children_ range.
        std::sort(root_children_.begin(), root_children_.end(), [](const FolderRef& x, const FolderRef& y) {
            return natural_cmp(x.key().text, y.key().text) < 0;
        });
        // Only the root's first part's folder is emitted; when the root has no parts, run() emits
        // nothing.
        if (!tree.root.parts().empty()) root_ = tree.root.parts().front().folder;
        root_listing_ = &tree.root;
    }

    void run() {
        if (root_ == FoundFiles::no_folder) return;
        enter({root_listing_, root_});
        // Only the root cursor gets these; every other cursor has null root-child pointers, which
        // compare equal.
        path_.back().next_root_child = root_children_.data();
        path_.back().end_root_child = root_children_.data() + root_children_.size();
        while (!path_.empty()) step();
    }

private:
    struct FolderRef {
        const FoundFiles* listing;
        std::uint32_t folder;
        FoundFiles::Name key() const { return listing->folder_key(folder); }
    };
    // A folder being emitted: what is left of its files and subfolders (the root's subfolders
    // live in other listings), and the prefix length to go back to when it is done.
    struct Cursor {
        const FoundFiles* listing;
        std::size_t next_file, end_file;
        const std::uint32_t* next_child;
        const std::uint32_t* end_child;
        const FolderRef* next_root_child;
        const FolderRef* end_root_child;
        std::size_t prefix_length;
    };

    void enter(FolderRef folder) {
        const auto contents = folder.listing->contents(folder.folder);
        path_.push_back({folder.listing, contents.first_file, contents.end_file, contents.first_child,
                         contents.end_child, nullptr, nullptr, prefix_.size()});
        // The key already ends in "/", so the prefix is the folder's relative path ready for a
        // file name.
        prefix_.append(folder.key().text);
    }

    // The next subfolder to enter, if any.
    std::optional<FolderRef> next_child(const Cursor& at) const {
        // The root's sorted walker subfolders come before any children of its own.
        if (at.next_root_child != at.end_root_child) return *at.next_root_child;
        if (at.next_child != at.end_child) return FolderRef{at.listing, *at.next_child};
        return std::nullopt;
    }

    void step() {
        Cursor& at = path_.back();
        const auto child = next_child(at);
        if (at.next_file < at.end_file &&
            (!child || natural_cmp(at.listing->file_name(at.next_file).text, child->key().text) < 0)) {
            emit(*at.listing, at.next_file++);
        } else if (child) {
            if (at.next_root_child != at.end_root_child) ++at.next_root_child;
            else ++at.next_child;
            enter(*child);
        } else {
            // The folder is finished: the prefix is cut back to its parent's length.
            prefix_.resize(at.prefix_length);
            path_.pop_back();
        }
    }

    void emit(const FoundFiles& listing, std::size_t file) {
        check_();
        const std::string_view name = listing.file_name(file).text;
        // Everything is UTF-8 here, so the text and native parts are the same and native_differs
        // is false.
        sink_({prefix_, name, prefix_, name, false, listing.file_extension(file)});
    }

    const FoundPathSink& sink_;
    StopCheck check_;
    const FoundFiles* root_listing_ = nullptr;
    std::uint32_t root_ = FoundFiles::no_folder;
    std::vector<FolderRef> root_children_;
    std::vector<Cursor> path_;
    std::string prefix_;  // the relative path of the folder on top
};

// Some name was not UTF-8, so texts may have become identical: sorts the whole relative path
// texts with a stable sort, the files in the order met.
void emit_sorted_paths(const FoundTree& tree, const FoundPathSink& sink, const ScanControl& control) {
    struct Path {
        const FoundFiles* listing;
        std::size_t file;
        const std::string* text_prefix;
        const std::string* native_prefix;
        std::size_t text_offset, text_length;
    };
    // Every folder's relative path: its parent's with its own key; parents come first.
    std::vector<const FoundFiles*> listings{&tree.root};
    for (const FoundFiles& walker : tree.walkers) listings.push_back(&walker);
    std::vector<std::vector<std::string>> text_prefixes, native_prefixes;
    for (const FoundFiles* listing : listings) {
        auto& text_prefix = text_prefixes.emplace_back(listing->folder_count());
        auto& native_prefix = native_prefixes.emplace_back(listing->folder_count());
        for (std::uint32_t f = 0; f < listing->folder_count(); ++f) {
            const auto key = listing->folder_key(f);
            const std::uint32_t parent = listing->folder_parent(f);
            // Built in index order, which relies on each parent having a lower index than its
            // children; a folder is appended only when it opens inside an already-open parent.
            text_prefix[f] = (parent == FoundFiles::no_folder ? std::string() : text_prefix[parent]).append(key.text);
            native_prefix[f] =
                (parent == FoundFiles::no_folder ? std::string() : native_prefix[parent]).append(key.native);
        }
    }
    const auto prefixes_of = [&](const FoundFiles* listing) {
        // A linear search over the listings, done once per part.
        const auto index = static_cast<std::size_t>(std::find(listings.begin(), listings.end(), listing) - listings.begin());
        return std::pair{&text_prefixes[index], &native_prefixes[index]};
    };

    std::vector<Path> paths;
    paths.reserve(tree.file_count());
    std::string texts;
    texts.reserve(tree.text_bytes());
    for (const auto& part : parts_in_walk_order(tree)) {
        const auto [text_prefix, native_prefix] = prefixes_of(part.listing);
        for (std::size_t i = part.part->first_file; i < part.part->end_file; ++i) {
            const std::uint32_t folder = part.listing->file_folder(i);
            const std::size_t offset = texts.size();
            // Paths are held as offsets into one buffer rather than as views, so a growing buffer
            // cannot leave them pointing at freed memory.
            texts.append((*text_prefix)[folder]).append(part.listing->file_name(i).text);
            paths.push_back({part.listing, i, &(*text_prefix)[folder], &(*native_prefix)[folder], offset,
                             texts.size() - offset});
        }
    }
    StopCheck check(control);
    const auto text = [&texts](const Path& path) { return std::string_view(texts).substr(path.text_offset, path.text_length); };
    // Stable, so paths whose texts compare equal keep the walk order collected above.
    std::stable_sort(paths.begin(), paths.end(), [&](const Path& x, const Path& y) {
        check();
        return natural_cmp(text(x), text(y)) < 0;
    });
    for (const Path& path : paths) {
        check();
        const auto name = path.listing->file_name(path.file);
        // Texts may differ from the native bytes in the folder prefix or in the name alone, so
        // both are compared.
        const bool native_differs = *path.native_prefix != *path.text_prefix || name.native != name.text;
        sink({*path.text_prefix, name.text, *path.native_prefix, name.native, native_differs,
              path.listing->file_extension(path.file)});
    }
}

}  // namespace

void FoundTree::emit_in_order(const FoundPathSink& sink, const ScanControl& control) const {
    const bool all_utf8 = root.all_utf8() && std::all_of(walkers.begin(), walkers.end(),
                                                          [](const FoundFiles& walker) { return walker.all_utf8(); });
    // The folder-by-folder merge needs names that are all UTF-8; otherwise the whole relative
    // paths are sorted.
    if (all_utf8) TreeEmitter(*this, sink, control).run();
    else emit_sorted_paths(*this, sink, control);
}

std::vector<std::string> FoundTree::take_warnings() {
    std::vector<std::string> warnings;
    // Moves the warnings out in walk order, leaving the moved-from strings in the parts.
    for (const auto& part : parts_in_walk_order(*this))
        for (std::string& warning : part.part->warnings) warnings.push_back(std::move(warning));
    return warnings;
}

}  // namespace glimmerdeck
