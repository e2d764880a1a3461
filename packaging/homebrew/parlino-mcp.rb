# frozen_string_literal: true

# Homebrew formula for a tagged release of parlino-mcp. The url names the
# release archive to come; its sha256 is a placeholder until that tag exists
# (`brew fetch --build-from-source ./parlino-mcp.rb` prints the real one).
class ParlinoMcp < Formula
  desc "MCP server giving AI assistants read-only access to Parlino dictations"
  homepage "https://github.com/parlino/parlino-mcp"
  url "https://github.com/parlino/parlino-mcp/archive/refs/tags/v0.1.0.tar.gz"
  sha256 "0000000000000000000000000000000000000000000000000000000000000000"
  license "MIT"

  depends_on "cmake" => :build
  depends_on "ninja" => :build
  depends_on "nlohmann-json" => :build
  # The database the synonym table is made from; the table is installed.
  depends_on "wordnet" => :build
  depends_on "icu4c"
  depends_on "sqlite"

  def install
    # CMakeLists.txt asks brew for the keg-only icu4c and sqlite; naming them
    # here keeps the build to the formula's own dependencies.
    system "cmake", "-S", ".", "-B", "build", "-G", "Ninja",
                    "-DPARLINO_BUILD_TESTS=OFF",
                    "-DICU_ROOT=#{Formula["icu4c"].opt_prefix}",
                    "-DSQLite3_ROOT=#{Formula["sqlite"].opt_prefix}",
                    "-DPARLINO_WORDNET_DIR=#{Formula["wordnet"].opt_prefix}/dict",
                    *std_cmake_args
    system "cmake", "--build", "build"
    system "cmake", "--install", "build"
  end

  test do
    assert_match version.to_s, shell_output("#{bin}/parlino-mcp --version")
    # An empty folder holds no library: --check says so and exits with 1.
    output = shell_output("#{bin}/parlino-mcp --check --data-dir #{testpath}", 1)
    assert_match "NOT USABLE", output
  end
end
