// Activity log of the application database against the sqlite3 CLI running the
// same statements on a file of the same schema.
//
//   insert  N reports, one autocommit INSERT each (as the sync controller
//           stores them)
//   recent  the 60 newest reports of all pairings, repeated
//   pairing one pairing's 50 newest reports, repeated
//
// Ours includes binding and the JSON encoding or decoding of every report;
// the CLI prints the raw rows to /dev/null.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "data/app_database.h"

namespace fs = std::filesystem;
using namespace wendlemark;

namespace {

constexpr int kPairings = 20;

std::string pairingId(int i) {
    return "pairing-" + std::to_string(i % kPairings);
}

SyncReport reportFor(int i) {
    SyncReport report;
    report.pairingId = pairingId(i);
    // Every tenth run starts in the same millisecond as the one before, so the
    // row id tie-break is exercised too.
    report.startedAtMs = 1'700'000'000'000 + i - (i % 10 == 9 ? 1 : 0);
    report.durationMs = 1200 + i % 300;
    report.filesTransferred = i % 17;
    report.bytesTransferred = (i % 17) * 48'000;
    report.status = i % 13 == 0 ? SyncStatus::partial : SyncStatus::ok;
    if (report.status == SyncStatus::partial) {
        report.failures.push_back({"photos/2024/IMG_" + std::to_string(i) + ".jpg",
                                   "SocketError: Connection reset by peer"});
    }
    if (i % 29 == 0) {
        report.conflicts.push_back(
            {"notes/todo.md", "notes/todo (conflict desk 2024-05-01).md", "desk"});
    }
    return report;
}

std::string sqlQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += '\'';
        out += c;
    }
    return out + "'";
}

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
    const std::string sqlite3 = argc > 1 && *argv[1] ? argv[1] : "sqlite3";
    const int reports = bench::envInt("WENDLEMARK_BENCH_APP_DB_REPORTS", 10'000);
    const int reads = bench::envInt("WENDLEMARK_BENCH_APP_DB_READS", 1000);

    const fs::path dir =
        fs::path(bench::scratchDir()) / ("wendlemark-bench-app-db-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path oursPath = dir / "ours.db";
    const fs::path basePath = dir / "baseline.db";

    std::vector<SyncReport> fixture;
    fixture.reserve(reports);
    for (int i = 0; i < reports; ++i)
        fixture.push_back(reportFor(i));

    // Both files get the schema through the migration, outside the timings.
    { AppDatabase schema{sqlite::Database(basePath.string())}; }
    AppDatabase db{sqlite::Database(oursPath.string())};

    // The inserts run in chunks, ours and the CLI's taking turns, so that both
    // see the same load on a shared disk.
    constexpr int kChunks = 10;
    std::vector<fs::path> chunkFiles;
    for (int chunk = 0; chunk < kChunks; ++chunk) {
        std::string inserts;
        for (int i = chunk * reports / kChunks; i < (chunk + 1) * reports / kChunks; ++i) {
            const SyncReport& report = fixture[i];
            inserts += "INSERT INTO activity (pairing_id, started_at_ms, report_json) VALUES (" +
                       sqlQuoted(report.pairingId) + ", " + std::to_string(report.startedAtMs) +
                       ", " + sqlQuoted(report.toJsonText()) + ");\n";
        }
        chunkFiles.push_back(dir / ("inserts-" + std::to_string(chunk) + ".sql"));
        writeFile(chunkFiles.back(), inserts);
    }

    const std::string probe = pairingId(7);
    std::string recentSql;
    std::string pairingSql;
    for (int i = 0; i < reads; ++i) {
        recentSql +=
            "SELECT pairing_id, report_json FROM activity ORDER BY started_at_ms DESC, id DESC "
            "LIMIT 60;\n";
        pairingSql += "SELECT report_json FROM activity WHERE pairing_id = " + sqlQuoted(probe) +
                      " ORDER BY started_at_ms DESC, id DESC LIMIT 50;\n";
    }
    writeFile(dir / "recent.sql", recentSql);
    writeFile(dir / "pairing.sql", pairingSql);

    const std::string cli = "'" + sqlite3 + "' '";
    double oursInsert = 0;
    double baseInsert = 0;
    for (int chunk = 0; chunk < kChunks; ++chunk) {
        oursInsert += bench::timeIt([&] {
            for (int i = chunk * reports / kChunks; i < (chunk + 1) * reports / kChunks; ++i) {
                db.insertReport(fixture[i].pairingId, fixture[i]);
            }
        });
        baseInsert += bench::timeCommand(cli + basePath.string() + "' < '" +
                                         chunkFiles[chunk].string() + "' > /dev/null");
    }
    std::printf("insert: %d reports, ours %.3f s, sqlite3 %.3f s\n", reports, oursInsert,
                baseInsert);
    bench::report("app_db.insert_" + std::to_string(reports) + "_reports", oursInsert, baseInsert,
                  1.5);

    std::size_t seen = 0;
    const double oursRecent = bench::bestOf(3, [&] {
        return bench::timeIt([&] {
            for (int i = 0; i < reads; ++i)
                seen += db.listRecentReports().size();
        });
    });
    const double baseRecent = bench::bestOf(3, [&] {
        return bench::timeCommand(cli + basePath.string() + "' < '" +
                                  (dir / "recent.sql").string() + "' > /dev/null");
    });
    bench::report("app_db.recent_60_x" + std::to_string(reads), oursRecent, baseRecent, 3.0);

    const double oursPairing = bench::bestOf(3, [&] {
        return bench::timeIt([&] {
            for (int i = 0; i < reads; ++i)
                seen += db.listReports(probe, 50).size();
        });
    });
    const double basePairing = bench::bestOf(3, [&] {
        return bench::timeCommand(cli + basePath.string() + "' < '" +
                                  (dir / "pairing.sql").string() + "' > /dev/null");
    });
    bench::report("app_db.pairing_50_x" + std::to_string(reads), oursPairing, basePairing, 3.0);
    std::printf(
        "per read: recent %.3f ms (sqlite3 %.3f ms), pairing %.3f ms (sqlite3 %.3f ms); "
        "%zu reports decoded\n",
        1000 * oursRecent / reads, 1000 * baseRecent / reads, 1000 * oursPairing / reads,
        1000 * basePairing / reads, seen);

    db.close();
    fs::remove_all(dir);
    return 0;
}
