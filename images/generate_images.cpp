// Build-time tool: writes the five .bit files of the image table into a
// folder of the build tree, where the assembler embeds them.
//
//   orvix_image_gen OUTDIR            generate the images from the table
//   orvix_image_gen OUTDIR SOURCEDIR  take SOURCEDIR/<file>.bit instead, each
//                                     checked against its row of the table
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "images/bitstream_format.h"

namespace {

using orvix::images::ImageSpec;

bool read_file(const std::string& path, std::vector<std::uint8_t>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Writes only when the contents differ, so an unchanged image does not make
// the embedding step run again.
bool write_file(const std::string& path, const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> old;
  if (read_file(path, old) && old == data) return true;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s OUTDIR [SOURCEDIR]\n", argv[0]);
    return 2;
  }
  const std::string out_dir = argv[1];
  const bool from_files = argc == 3 && argv[2][0] != '\0';

  for (int entry = 0; entry < orvix::images::kImageCount; ++entry) {
    const ImageSpec& spec = orvix::images::kImageSpecs[entry];
    std::vector<std::uint8_t> data;
    if (from_files) {
      std::string path = std::string(argv[2]) + "/" + spec.file_name;
      if (!read_file(path, data)) {
        std::fprintf(stderr, "orvix_image_gen: cannot read %s\n", path.c_str());
        return 1;
      }
      std::string problem = orvix::images::check_image_file(data.data(), data.size(), spec);
      if (!problem.empty()) {
        std::fprintf(stderr, "orvix_image_gen: %s: %s\n", path.c_str(), problem.c_str());
        return 1;
      }
    } else {
      data = orvix::images::build_image_file(spec, entry);
      std::string problem = orvix::images::check_image_file(data.data(), data.size(), spec);
      if (!problem.empty()) {
        std::fprintf(stderr, "orvix_image_gen: table row %d: %s\n", entry, problem.c_str());
        return 1;
      }
    }
    std::string target = out_dir + "/" + spec.file_name;
    if (!write_file(target, data)) {
      std::fprintf(stderr, "orvix_image_gen: cannot write %s\n", target.c_str());
      return 1;
    }
  }
  return 0;
}
