// Build-time generator: turns every file of the UI's static build into an entry of the embedded
// asset table (a C++ source with the request paths, content types and Brotli-compressed bytes), and
// fills in the Content-Security-Policy that the files are served with: the policy template plus the
// hash of every inline script of the UI's pages.
//
// Usage: embed_assets <ui build directory> <output .cpp> <policy template>

#include "assets/content_policy.hpp"
#include "assets/content_types.hpp"

#include <brotli/encode.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Entry {
    std::string path;  // request path, beginning with "/"
    std::string contentType;
    std::vector<unsigned char> original;
    std::vector<unsigned char> compressed;
};

[[noreturn]] void fail(const std::string& message) {
    std::cerr << "embed_assets: " << message << '\n';
    std::exit(1);
}

std::vector<unsigned char> readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) fail("cannot read " + file.string());
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) fail("cannot read " + file.string());
    return bytes;
}

std::vector<unsigned char> compress(const std::vector<unsigned char>& input, const std::string& path) {
    std::vector<unsigned char> output(BrotliEncoderMaxCompressedSize(input.size()) + 16);
    std::size_t size = output.size();
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, input.size(),
                               input.data(), &size, output.data())) {
        fail("Brotli compression failed for " + path);
    }
    output.resize(size);
    return output;
}

// A C++ string literal for a request path; octal escapes cannot swallow the characters after them.
std::string literal(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (std::isalnum(c) || std::string_view("/._-+~@").find(static_cast<char>(c)) != std::string_view::npos) {
            out += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\%03o", c);
            out += escaped;
        }
    }
    return out + "\"";
}

std::vector<Entry> collect(const fs::path& root) {
    std::error_code error;
    if (!fs::is_directory(root, error)) fail(root.string() + " is not a directory: build the UI first");
    std::vector<Entry> entries;
    for (fs::recursive_directory_iterator it(root, error), end; it != end; it.increment(error)) {
        if (error) fail("cannot list " + root.string() + ": " + error.message());
        if (it->is_directory()) continue;
        const fs::path relative = fs::relative(it->path(), root);
        const std::string path = "/" + relative.generic_string();
        if (!it->is_regular_file()) fail(path + " is not a regular file");
        const auto type = quorin::assets::contentTypeFor(path);
        if (!type) {
            fail("unknown file extension in the UI build: " + path +
                 " (known: .html .js .css .svg .json; add the type to host/src/assets/content_types.cpp)");
        }
        entries.push_back({path, std::string(*type), readFile(it->path()), {}});
    }
    if (error) fail("cannot list " + root.string() + ": " + error.message());
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.path < b.path; });
    if (std::none_of(entries.begin(), entries.end(), [](const Entry& e) { return e.path == "/index.html"; })) {
        fail(root.string() + " has no /index.html: build the UI first");
    }
    return entries;
}

std::string readText(const fs::path& file) {
    const std::vector<unsigned char> bytes = readFile(file);
    return {bytes.begin(), bytes.end()};
}

std::string policyFor(const std::vector<Entry>& entries, const fs::path& policyTemplate) {
    std::vector<std::string> sources;
    for (const Entry& entry : entries) {
        if (!entry.path.ends_with(".html")) continue;
        const std::string_view html(reinterpret_cast<const char*>(entry.original.data()), entry.original.size());
        for (std::string_view script : quorin::assets::inlineScripts(html)) {
            sources.push_back(quorin::assets::scriptHashSource(script));
        }
    }
    std::sort(sources.begin(), sources.end());
    sources.erase(std::unique(sources.begin(), sources.end()), sources.end());
    const auto policy = quorin::assets::contentSecurityPolicy(readText(policyTemplate), sources);
    if (!policy) fail(policyTemplate.string() + " has no script-src directive");
    return *policy;
}

std::string generate(const std::vector<Entry>& entries, const std::string& policy) {
    std::ostringstream out;
    out << "// Generated by embed_assets from the UI build. Do not edit.\n"
           "#include \"assets/asset.hpp\"\n\n"
           "namespace quorin::assets {\n\nnamespace {\n\n";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        out << "constexpr unsigned char kData" << i << "[] = {";
        const auto& bytes = entries[i].compressed;
        for (std::size_t b = 0; b < bytes.size(); ++b) {
            out << (b % 20 == 0 ? "\n    " : "") << static_cast<unsigned>(bytes[b]) << ',';
        }
        out << "\n};\n";
    }
    out << "\nconstexpr Asset kTable[] = {\n";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        out << "    {" << literal(entries[i].path) << ", " << literal(entries[i].contentType) << ", "
            << entries[i].original.size() << "u, kData" << i << "},\n";
    }
    out << "};\n\n}  // namespace\n\n"
           "std::span<const Asset> embeddedAssets() noexcept { return kTable; }\n\n"
           "std::string_view embeddedContentSecurityPolicy() noexcept { return "
        << literal(policy) << "; }\n\n"
           "}  // namespace quorin::assets\n";
    return out.str();
}

void writeAtomically(const fs::path& output, const std::string& text) {
    std::error_code error;
    fs::create_directories(output.parent_path(), error);
    const fs::path temporary = output.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        if (!out) fail("cannot write " + temporary.string());
    }
    fs::rename(temporary, output, error);
    if (error) fail("cannot write " + output.string() + ": " + error.message());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) fail("usage: embed_assets <ui build directory> <output .cpp> <policy template>");
    std::vector<Entry> entries = collect(argv[1]);
    std::size_t originalTotal = 0;
    std::size_t compressedTotal = 0;
    for (Entry& entry : entries) {
        entry.compressed = compress(entry.original, entry.path);
        originalTotal += entry.original.size();
        compressedTotal += entry.compressed.size();
        std::printf("  embed %-60s %8zu -> %7zu bytes\n", entry.path.c_str(), entry.original.size(),
                    entry.compressed.size());
    }
    const std::string policy = policyFor(entries, argv[3]);
    writeAtomically(argv[2], generate(entries, policy));
    std::printf("embedded %zu files: %zu bytes, %zu bytes compressed\n", entries.size(), originalTotal,
                compressedTotal);
    std::printf("content security policy: %s\n", policy.c_str());
    return 0;
}
