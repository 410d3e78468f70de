#include "CompoundFile.h"

#include <gsf/gsf.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileReplacement.h"
#include "QsFileLinks.h"
#include "WholeFileReader.h"

namespace {

const uint8_t kCompoundSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

struct NoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const
    {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            auto lx = (x >= 'A' && x <= 'Z') ? char(x - 'A' + 'a') : x;
            auto ly = (y >= 'A' && y <= 'Z') ? char(y - 'A' + 'a') : y;
            return static_cast<unsigned char>(lx) < static_cast<unsigned char>(ly);
        });
    }
};

// A stream's bytes, never changed in place (a write replaces them): the
// working tree and the committed one share them, so keeping the committed
// state, reverting and committing copy no stream data. A large stream read
// from a file stays where the file's image holds it (owner keeps the image).
struct StreamBytes {
    std::shared_ptr<const void> owner;
    const uint8_t* data = nullptr;
    size_t size = 0;

    static StreamBytes Own(std::vector<uint8_t> bytes)
    {
        auto held = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
        return {held, held->data(), held->size()};
    }
};

// Streams at least this long are kept inside the file's image when they lie
// there in one piece; shorter ones are copied, so that a few small streams
// never hold a large image in memory after its large streams were replaced.
constexpr size_t kSharedStreamMinimum = 64 * 1024;

struct StorageNode {
    std::map<std::string, StreamBytes, NoCaseLess> streams;
    std::map<std::string, StorageNode, NoCaseLess> storages;
};

void EnsureGsf()
{
    static std::once_flag once;
    std::call_once(once, [] {
        gsf_init();
        // A damaged file makes the reader complain through GLib's log before
        // it reports failure; the failure is what we pass on.
        g_log_set_handler("libgsf:msole", GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
                          [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
    });
}

template <class T>
struct GObjectRef {
    T* p = nullptr;
    explicit GObjectRef(T* obj = nullptr) : p(obj) {}
    ~GObjectRef()
    {
        if (p)
            g_object_unref(p);
    }
    GObjectRef(const GObjectRef&) = delete;
    GObjectRef& operator=(const GObjectRef&) = delete;
};

std::string TakeGError(GError* err, const char* fallback)
{
    std::string text = err && err->message ? err->message : fallback;
    if (err)
        g_error_free(err);
    return text;
}

bool ValidElementName(const std::string& name)
{
    if (name.empty())
        return false;
    size_t chars = 0;
    for (unsigned char c : name) {
        if (c < 0x20 || c == '/' || c == '\\' || c == ':' || c == '!')
            return false;
        if ((c & 0xC0) != 0x80)
            ++chars;
    }
    return chars <= 31;
}

// Splits "a/b/c"; empty result for an invalid path.
std::vector<std::string> SplitPath(const std::string& path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!ValidElementName(part))
            return {};
        parts.push_back(part);
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return parts;
}

CompoundFile::OpenResult ResultFromErrno(int err)
{
    switch (err) {
    case ENOENT:
    case ENOTDIR: return CompoundFile::OpenResult::NotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY: return CompoundFile::OpenResult::AccessDenied;
    case EWOULDBLOCK: return CompoundFile::OpenResult::LockedByOther;
    default: return CompoundFile::OpenResult::IoError;
    }
}

// The bytes of a file read at opening. Fresh memory is dear: each page the
// process touches for the first time costs a fault, and a 4 KiB page at a
// time a 25 MB project file cost far more to fault in than to read. A large
// image therefore lies in a region of its own that the system may back with
// huge pages (2 MiB a fault), and it is never cleared first, as every byte
// used is read from the file. Small images come from the heap.
class FileImage {
public:
    static constexpr size_t kHugePage = size_t(2) << 20;

    // Null (with errno set) when the memory cannot be had.
    static std::shared_ptr<FileImage> Allocate(size_t capacity)
    {
        auto image = std::shared_ptr<FileImage>(new FileImage);
        if (capacity < kHugePage) {
            image->m_data = static_cast<uint8_t*>(std::malloc(std::max<size_t>(capacity, 1)));
            if (!image->m_data) {
                errno = ENOMEM;
                return nullptr;
            }
        } else {
            // Aligned to a huge page: map one more, then give back the ends.
            const size_t length = (capacity + kHugePage - 1) & ~(kHugePage - 1);
            void* raw = ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (raw == MAP_FAILED)
                return nullptr;
            const auto start = reinterpret_cast<uintptr_t>(raw);
            const uintptr_t aligned = (start + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
            if (aligned > start)
                ::munmap(raw, aligned - start);
            if (const size_t tail = start + length + kHugePage - (aligned + length))
                ::munmap(reinterpret_cast<void*>(aligned + length), tail);
            image->m_data = reinterpret_cast<uint8_t*>(aligned);
            image->m_mapped = length;
#ifdef MADV_HUGEPAGE
            ::madvise(image->m_data, length, MADV_HUGEPAGE);  // a hint: refused, small pages serve
#endif
        }
        image->m_capacity = capacity;
        return image;
    }

    ~FileImage()
    {
        if (m_mapped)
            ::munmap(m_data, m_mapped);
        else
            std::free(m_data);
    }
    FileImage(const FileImage&) = delete;
    FileImage& operator=(const FileImage&) = delete;

    uint8_t* data() { return m_data; }
    const uint8_t* data() const { return m_data; }
    size_t size() const { return m_size; }
    size_t capacity() const { return m_capacity; }
    void SetSize(size_t size) { m_size = std::min(size, m_capacity); }

private:
    FileImage() = default;
    uint8_t* m_data = nullptr;
    size_t m_mapped = 0;  // length of the mapping, 0 when from the heap
    size_t m_capacity = 0;
    size_t m_size = 0;
};

// Reads the whole version straight into an image sized from it: all of it
// or nothing (a version cut under the reader is no version; one a save in
// place changed under it is read again, WholeFileReader::ReadAll). Null,
// with errno set, on failure.
std::shared_ptr<FileImage> ReadAllFd(qs::storage::WholeFileReader& in)
{
    std::shared_ptr<FileImage> image;
    const bool read = in.ReadAll([&image](size_t size) -> void* {
        image = FileImage::Allocate(std::max<size_t>(size, 1));
        return image ? image->data() : nullptr;
    });
    if (!read) {
        errno = in.OsError();
        return nullptr;
    }
    image->SetSize(static_cast<size_t>(std::max(0LL, in.Size())));
    return image;
}

// budget: the bytes the streams may still claim. Streams own distinct
// sectors of the file, so together they cannot be larger than it; a damaged
// directory claiming more is refused before anything is allocated.
bool ReadGsfStorage(GsfInfile* infile, StorageNode& node, uint64_t& budget,
                    const std::shared_ptr<const FileImage>& image, std::string& error)
{
    int n = gsf_infile_num_children(infile);
    for (int i = 0; i < n; ++i) {
        const char* cname = gsf_infile_name_by_index(infile, i);
        GObjectRef<GsfInput> child(gsf_infile_child_by_index(infile, i));
        if (!cname || !child.p) {
            error = "unreadable directory entry";
            return false;
        }
        std::string name = cname;
        if (GSF_IS_INFILE(child.p) && gsf_infile_num_children(GSF_INFILE(child.p)) >= 0) {
            if (!ReadGsfStorage(GSF_INFILE(child.p), node.storages[name], budget, image, error))
                return false;
            continue;
        }
        gsf_off_t size = gsf_input_size(child.p);
        if (size < 0 || static_cast<uint64_t>(size) > budget) {
            error = "stream \"" + name + "\" claims more bytes than the file holds";
            return false;
        }
        budget -= static_cast<uint64_t>(size);
        if (size >= static_cast<gsf_off_t>(kSharedStreamMinimum)) {
            // Read without a buffer, the reader hands out a pointer into the
            // image when the stream's sectors follow one another there.
            const guint8* at = gsf_input_read(child.p, static_cast<size_t>(size), nullptr);
            if (!at) {
                error = "stream \"" + name + "\" is cut short";
                return false;
            }
            const auto first = reinterpret_cast<uintptr_t>(image->data());
            const auto here = reinterpret_cast<uintptr_t>(at);
            if (here >= first && here - first <= image->size() - static_cast<size_t>(size))
                node.streams[name] = {image, at, static_cast<size_t>(size)};
            else
                node.streams[name] = StreamBytes::Own(std::vector<uint8_t>(at, at + size));
            continue;
        }
        std::vector<uint8_t> bytes(static_cast<size_t>(size));
        size_t done = 0;
        while (done < bytes.size()) {
            size_t step = std::min<size_t>(bytes.size() - done, 1 << 20);
            if (!gsf_input_read(child.p, step, bytes.data() + done)) {
                error = "stream \"" + name + "\" is cut short";
                return false;
            }
            done += step;
        }
        node.streams[name] = StreamBytes::Own(std::move(bytes));
    }
    return true;
}

bool WriteGsfStorage(GsfOutfile* outfile, const StorageNode& node, std::string& error)
{
    for (const auto& [name, bytes] : node.streams) {
        GObjectRef<GsfOutput> child(gsf_outfile_new_child(outfile, name.c_str(), FALSE));
        if (!child.p) {
            error = "cannot create stream \"" + name + "\"";
            return false;
        }
        bool ok = bytes.size == 0 || gsf_output_write(child.p, bytes.size, bytes.data);
        ok = gsf_output_close(child.p) && ok;
        if (!ok) {
            error = "cannot write stream \"" + name + "\"";
            return false;
        }
    }
    for (const auto& [name, sub] : node.storages) {
        GObjectRef<GsfOutput> child(gsf_outfile_new_child(outfile, name.c_str(), TRUE));
        if (!child.p) {
            error = "cannot create storage \"" + name + "\"";
            return false;
        }
        bool ok = WriteGsfStorage(GSF_OUTFILE(child.p), sub, error);
        ok = gsf_output_close(child.p) && ok;
        if (!ok) {
            if (error.empty())
                error = "cannot write storage \"" + name + "\"";
            return false;
        }
    }
    return true;
}

// Writes the compound file straight into the replacement's temporary: no
// image of the whole file is built in memory first. Every byte goes through
// the replacement's checked writes; the commit flushes it to the disk.
bool EncodeCompound(const StorageNode& root, qs::storage::FileReplacement& out, std::string& error)
{
    EnsureGsf();
    std::FILE* stream = out.Stream();
    if (!stream) {
        error = "cannot write " + out.TemporaryPath();
        return false;
    }
    // The stream stays the replacement's, which closes it at the commit.
    GObjectRef<GsfOutput> sink(gsf_output_stdio_new_FILE(out.TemporaryPath().c_str(), stream, TRUE));
    if (!sink.p) {
        error = "cannot start a compound file";
        return false;
    }
    GObjectRef<GsfOutfile> outfile(gsf_outfile_msole_new(sink.p));
    if (!outfile.p) {
        error = "cannot start a compound file";
        return false;
    }
    bool ok = WriteGsfStorage(outfile.p, root, error);
    ok = gsf_output_close(GSF_OUTPUT(outfile.p)) && ok;
    if (!gsf_output_is_closed(sink.p))
        ok = gsf_output_close(sink.p) && ok;
    if (!ok) {
        if (error.empty()) {
            const GError* err = gsf_output_error(sink.p);
            error = "cannot write " + out.TemporaryPath() +
                    (err && err->message ? std::string(": ") + err->message : std::string());
        }
        return false;
    }
    if (gsf_output_size(sink.p) <= 0) {
        error = "empty compound file";
        return false;
    }
    return true;
}

// Files are opened without blocking so that a pipe or a device given as a
// project never holds the program; only a regular file is read, and its
// descriptor blocks again for the reading.
bool MakeRegularAndBlocking(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return false;
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    return ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0;
}

}  // namespace

struct CompoundFile::Impl {
    std::string path;
    bool open = false;
    bool readOnly = true;
    bool dirty = false;
    int lockFd = -1;  // the file we hold locked, or -1
    StorageNode committed;
    StorageNode tree;
    std::string lastError;
    // The readers' sentence naming the file and the cause when Open could
    // not read it whole.
    std::string readFailure;
    // The sentence naming the file and the cause when writing it failed.
    std::string writeFailure;
    qs::storage::WriteCause writeCause = qs::storage::WriteCause::None;
    bool fileUnchanged = true;

    void ReleaseLock()
    {
        if (lockFd >= 0)
            ::close(lockFd);  // closing the descriptor drops the flock
        lockFd = -1;
    }

    // Opens path and takes the exclusive lock, making sure the locked file is
    // still the one at path (a commit elsewhere may have replaced it).
    OpenResult LockExisting(const std::string& p, int& fdOut)
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            int fd = ::open(p.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
            if (fd < 0)
                return ResultFromErrno(errno);
            if (!MakeRegularAndBlocking(fd)) {
                int err = errno;
                ::close(fd);
                return ResultFromErrno(err);
            }
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                int err = errno;
                ::close(fd);
                lastError = qs::storage::WriteFailureCause(qs::storage::WriteCause::HeldByAnother);
                return err == EWOULDBLOCK ? OpenResult::LockedByOther : ResultFromErrno(err);
            }
            struct stat held {}, now {};
            if (::fstat(fd, &held) == 0 && ::stat(p.c_str(), &now) == 0 && held.st_dev == now.st_dev &&
                held.st_ino == now.st_ino) {
                fdOut = fd;
                return OpenResult::Ok;
            }
            ::close(fd);
        }
        lastError = "the file keeps being replaced";
        return OpenResult::IoError;
    }

    StorageNode* FindStorage(const std::vector<std::string>& parts, size_t count, bool create)
    {
        StorageNode* node = &tree;
        for (size_t i = 0; i < count; ++i) {
            if (node->streams.count(parts[i]))
                return nullptr;
            auto it = node->storages.find(parts[i]);
            if (it == node->storages.end()) {
                if (!create)
                    return nullptr;
                it = node->storages.emplace(parts[i], StorageNode{}).first;
            }
            node = &it->second;
        }
        return node;
    }

    const StorageNode* FindStorage(const std::string& p) const
    {
        if (p.empty())
            return &tree;
        auto parts = SplitPath(p);
        if (parts.empty())
            return nullptr;
        return const_cast<Impl*>(this)->FindStorage(parts, parts.size(), false);
    }

    bool CanModify()
    {
        if (!open) {
            lastError = "no file is open";
            return false;
        }
        if (readOnly) {
            lastError = "the file is open read-only";
            return false;
        }
        return true;
    }
};

CompoundFile::CompoundFile() : m_impl(std::make_unique<Impl>()) {}

CompoundFile::~CompoundFile()
{
    Close();
}

const char* CompoundFile::ResultText(OpenResult result)
{
    switch (result) {
    case OpenResult::Ok: return "opened";
    case OpenResult::NotFound: return "the file does not exist";
    case OpenResult::NotCompound: return "the file is not a compound file";
    case OpenResult::Damaged: return "the compound file is damaged";
    case OpenResult::LockedByOther: {
        static const std::string held = qs::storage::WriteFailureCause(qs::storage::WriteCause::HeldByAnother);
        return held.c_str();
    }
    case OpenResult::BeingSaved: {
        static const std::string saving = qs::storage::WriteFailureCause(qs::storage::WriteCause::BeingWritten);
        return saving.c_str();
    }
    case OpenResult::AccessDenied: return "access denied";
    case OpenResult::IoError: return "the file cannot be read";
    }
    return "";
}

bool CompoundFile::HasCompoundSignature(const void* data, size_t size)
{
    return size >= sizeof kCompoundSignature && std::memcmp(data, kCompoundSignature, sizeof kCompoundSignature) == 0;
}

bool CompoundFile::IsCompoundFile(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    uint8_t head[8];
    ssize_t r = ::pread(fd, head, sizeof head, 0);
    ::close(fd);
    return r == static_cast<ssize_t>(sizeof head) && HasCompoundSignature(head, sizeof head);
}

CompoundFile::OpenResult CompoundFile::Open(const std::string& path, Mode mode)
{
    Close();
    Impl& d = *m_impl;
    d.lastError.clear();
    d.readFailure.clear();
    int fd = -1;
    if (mode == Mode::ReadWrite) {
        OpenResult r = d.LockExisting(path, fd);
        if (r != OpenResult::Ok) {
            if (d.lastError.empty())
                d.lastError = ResultText(r);
            return r;
        }
    }
    // Read as a whole version: a colleague may be saving it in its place.
    qs::storage::WholeFileReader in;
    if (!in.Open(path)) {
        const int err = in.OsError();
        if (fd >= 0)
            ::close(fd);
        // The reader's words, never its errno value's: its EIO is a file a
        // stopped save may have torn, its EACCES a stopped save this user may
        // not finish as often as a file he may not read, and its EWOULDBLOCK
        // a save under way, not a lock.
        d.lastError = d.readFailure = in.Message();
        return err == EWOULDBLOCK ? OpenResult::BeingSaved : ResultFromErrno(err);
    }
    // Saves killed before their rename left temporaries beside the file.
    const std::string resolved = qs::env::FollowLinks(path);
    if (!resolved.empty())
        qs::storage::RemoveStaleTemporaries(resolved);

    // Read, the file is let go: the parse needs no hold on it.
    const std::shared_ptr<const FileImage> image = ReadAllFd(in);
    const int readError = errno;
    in.Close();
    // Where flock is played by record locks (an NFS client), closing the
    // reader's descriptor let the project's lock go with every record lock of
    // the process on the file: it is taken again, and is another's if he
    // came in meanwhile.
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        d.lastError = qs::storage::WriteFailureCause(qs::storage::WriteCause::HeldByAnother);
        return OpenResult::LockedByOther;
    }
    OpenResult result = OpenResult::Ok;
    StorageNode root;
    if (!image) {
        // EWOULDBLOCK: saves in place that went on changing it for the whole
        // wait.
        d.lastError = d.readFailure = in.Message();
        result = readError == EWOULDBLOCK ? OpenResult::BeingSaved : ResultFromErrno(readError);
    } else if (!HasCompoundSignature(image->data(), image->size())) {
        d.lastError = ResultText(OpenResult::NotCompound);
        result = OpenResult::NotCompound;
    } else {
        EnsureGsf();
        GObjectRef<GsfInput> input(gsf_input_memory_new(image->data(), static_cast<gsf_off_t>(image->size()), FALSE));
        GError* err = nullptr;
        GObjectRef<GsfInfile> infile(input.p ? gsf_infile_msole_new(input.p, &err) : nullptr);
        if (!infile.p) {
            d.lastError = TakeGError(err, "unreadable compound file");
            result = OpenResult::Damaged;
        } else {
            if (err)
                g_error_free(err);
            std::string why;
            uint64_t budget = image->size();
            if (!ReadGsfStorage(infile.p, root, budget, image, why)) {
                d.lastError = why;
                result = OpenResult::Damaged;
            }
        }
    }
    if (result != OpenResult::Ok) {
        if (fd >= 0)
            ::close(fd);
        return result;
    }
    d.lockFd = fd;
    d.path = path;
    d.open = true;
    d.readOnly = mode == Mode::ReadOnly;
    d.dirty = false;
    d.committed = root;
    d.tree = std::move(root);
    return OpenResult::Ok;
}

CompoundFile::OpenResult CompoundFile::Create(const std::string& path)
{
    Close();
    Impl& d = *m_impl;
    d.lastError.clear();
    d.writeFailure.clear();
    d.writeCause = qs::storage::WriteCause::None;
    // Whether the name may be replaced at all (a pipe, a device, a folder or
    // a loop of links may not; the user must be let write the file, and the
    // folder must take a file), found out before anything is opened or
    // locked, so the user hears the cause now rather than at the commit.
    {
        qs::storage::FileReplacement probe(path);
        if (!probe.Check()) {
            d.writeFailure = probe.ErrorMessage();
            d.writeCause = probe.Cause();
            d.lastError = d.writeFailure;
            return ResultFromErrno(probe.OsError());
        }
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        int fd = -1;
        OpenResult r = d.LockExisting(path, fd);
        if (r != OpenResult::Ok) {
            // Held by another opener since the probe: told as the probe tells it.
            if (r == OpenResult::LockedByOther) {
                d.writeCause = qs::storage::WriteCause::HeldByAnother;
                d.writeFailure = qs::storage::WriteFailureMessage(path, qs::storage::WriteFailureCause(d.writeCause));
                d.lastError = d.writeFailure;
            }
            if (d.lastError.empty())
                d.lastError = ResultText(r);
            return r;
        }
        d.lockFd = fd;
    }
    d.path = path;
    d.open = true;
    d.readOnly = false;
    d.dirty = true;  // even an empty new file is written on commit
    d.committed = StorageNode{};
    d.tree = StorageNode{};
    return OpenResult::Ok;
}

void CompoundFile::Close()
{
    Impl& d = *m_impl;
    d.ReleaseLock();
    d.open = false;
    d.readOnly = true;
    d.dirty = false;
    d.tree = StorageNode{};
    d.committed = StorageNode{};
    d.path.clear();
}

bool CompoundFile::IsOpen() const { return m_impl->open; }
bool CompoundFile::IsReadOnly() const { return m_impl->readOnly; }
bool CompoundFile::IsModified() const { return m_impl->open && m_impl->dirty; }
const std::string& CompoundFile::GetPath() const { return m_impl->path; }
const std::string& CompoundFile::GetLastError() const { return m_impl->lastError; }
const std::string& CompoundFile::GetReadFailure() const { return m_impl->readFailure; }
const std::string& CompoundFile::GetWriteFailure() const { return m_impl->writeFailure; }
bool CompoundFile::FileUnchanged() const { return m_impl->fileUnchanged; }
qs::storage::WriteCause CompoundFile::GetWriteCause() const { return m_impl->writeCause; }

std::vector<std::string> CompoundFile::ListStreams(const std::string& storage) const
{
    std::vector<std::string> names;
    if (const StorageNode* node = m_impl->open ? m_impl->FindStorage(storage) : nullptr)
        for (const auto& entry : node->streams)
            names.push_back(entry.first);
    return names;
}

std::vector<std::string> CompoundFile::ListStorages(const std::string& storage) const
{
    std::vector<std::string> names;
    if (const StorageNode* node = m_impl->open ? m_impl->FindStorage(storage) : nullptr)
        for (const auto& entry : node->storages)
            names.push_back(entry.first);
    return names;
}

bool CompoundFile::HasStream(const std::string& path) const
{
    std::vector<uint8_t> ignored;
    auto parts = SplitPath(path);
    if (!m_impl->open || parts.empty())
        return false;
    const StorageNode* node = const_cast<Impl&>(*m_impl).FindStorage(parts, parts.size() - 1, false);
    return node && node->streams.count(parts.back());
}

bool CompoundFile::HasStorage(const std::string& path) const
{
    return m_impl->open && !path.empty() && m_impl->FindStorage(path) != nullptr;
}

bool CompoundFile::ReadStream(const std::string& path, std::vector<uint8_t>& bytes) const
{
    auto parts = SplitPath(path);
    if (!m_impl->open || parts.empty())
        return false;
    const StorageNode* node = const_cast<Impl&>(*m_impl).FindStorage(parts, parts.size() - 1, false);
    if (!node)
        return false;
    auto it = node->streams.find(parts.back());
    if (it == node->streams.end())
        return false;
    bytes.assign(it->second.data, it->second.data + it->second.size);
    return true;
}

bool CompoundFile::ViewStream(const std::string& path, StreamView& view) const
{
    view = StreamView{};
    auto parts = SplitPath(path);
    if (!m_impl->open || parts.empty())
        return false;
    const StorageNode* node = const_cast<Impl&>(*m_impl).FindStorage(parts, parts.size() - 1, false);
    if (!node)
        return false;
    auto it = node->streams.find(parts.back());
    if (it == node->streams.end())
        return false;
    view.m_owner = it->second.owner;
    view.m_data = it->second.data;
    view.m_size = it->second.size;
    return true;
}

bool CompoundFile::WriteStream(const std::string& path, std::vector<uint8_t> bytes)
{
    Impl& d = *m_impl;
    if (!d.CanModify())
        return false;
    auto parts = SplitPath(path);
    if (parts.empty()) {
        d.lastError = "invalid stream name \"" + path + "\"";
        return false;
    }
    StorageNode* node = d.FindStorage(parts, parts.size() - 1, true);
    if (!node || node->storages.count(parts.back())) {
        d.lastError = "a storage is in the way of \"" + path + "\"";
        return false;
    }
    // Replace under the new spelling when only the case differs.
    node->streams.erase(parts.back());
    node->streams.emplace(parts.back(), StreamBytes::Own(std::move(bytes)));
    d.dirty = true;
    return true;
}

bool CompoundFile::RemoveStream(const std::string& path)
{
    Impl& d = *m_impl;
    if (!d.CanModify())
        return false;
    auto parts = SplitPath(path);
    StorageNode* node = parts.empty() ? nullptr : d.FindStorage(parts, parts.size() - 1, false);
    if (!node || node->streams.erase(parts.back()) == 0) {
        d.lastError = "no stream \"" + path + "\"";
        return false;
    }
    d.dirty = true;
    return true;
}

bool CompoundFile::CreateStorage(const std::string& path)
{
    Impl& d = *m_impl;
    if (!d.CanModify())
        return false;
    auto parts = SplitPath(path);
    if (parts.empty() || !d.FindStorage(parts, parts.size(), true)) {
        d.lastError = "cannot create storage \"" + path + "\"";
        return false;
    }
    d.dirty = true;
    return true;
}

bool CompoundFile::RemoveStorage(const std::string& path)
{
    Impl& d = *m_impl;
    if (!d.CanModify())
        return false;
    auto parts = SplitPath(path);
    StorageNode* node = parts.empty() ? nullptr : d.FindStorage(parts, parts.size() - 1, false);
    if (!node || node->storages.erase(parts.back()) == 0) {
        d.lastError = "no storage \"" + path + "\"";
        return false;
    }
    d.dirty = true;
    return true;
}

void CompoundFile::Revert()
{
    Impl& d = *m_impl;
    if (!d.open)
        return;
    d.tree = d.committed;
    // A created file that was never committed still has to be written.
    struct stat st {};
    d.dirty = !d.readOnly && ::stat(d.path.c_str(), &st) != 0;
}

bool CompoundFile::Commit()
{
    Impl& d = *m_impl;
    if (!d.CanModify())
        return false;
    if (!d.dirty)
        return true;

    // Through a symbolic link the file it points at is replaced, not the
    // link; a link to a file not made yet makes that file. The file is ours
    // already (locked since it was opened or created).
    d.writeFailure.clear();
    d.writeCause = qs::storage::WriteCause::None;
    d.fileUnchanged = true;
    qs::storage::FileReplacement out(d.path);
    out.SetTargetLockedByCaller();
    const auto fail = [&](std::string why) {
        if (out.OsError() != 0) {
            why = d.writeFailure = out.ErrorMessage();
            d.writeCause = out.Cause();
            d.fileUnchanged = out.TargetUnchanged();
        }
        d.lastError = why;
        // A save that failed may have closed a descriptor of the file, which
        // lets the project's lock go where flock is played by record locks.
        if (d.lockFd >= 0)
            ::flock(d.lockFd, LOCK_EX | LOCK_NB);
        return false;
    };
    // The temporary is locked from its making, and the lock goes with it
    // when it takes the target's name, so no other opener slips in between.
    if (!out.Begin())
        return fail({});
    std::string why;
    if (!EncodeCompound(d.tree, out, why))
        return fail(why);
    const int fd = out.CommitKeepingOpen();
    if (fd < 0)
        return fail({});
    // Written in place (a colleague's file), it is the file we hold locked.
    struct stat held {}, written {};
    if (d.lockFd >= 0 && ::fstat(d.lockFd, &held) == 0 && ::fstat(fd, &written) == 0 &&
        held.st_dev == written.st_dev && held.st_ino == written.st_ino) {
        ::close(fd);
        // Where flock is played by record locks, that close (and the save's
        // own) let the project's lock go: taken again at once.
        ::flock(d.lockFd, LOCK_EX | LOCK_NB);
    } else {
        d.ReleaseLock();
        d.lockFd = fd;
    }
    d.committed = d.tree;
    d.dirty = false;
    d.lastError.clear();
    return true;
}
