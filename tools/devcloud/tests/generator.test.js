'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');

const GENERATE = path.join(__dirname, '..', 'generate.js');
const readGz = (file) => JSON.parse(zlib.gunzipSync(fs.readFileSync(file)).toString('utf8'));
const isIso = (s) => typeof s === 'string' && !Number.isNaN(Date.parse(s)) && /T.*Z$/.test(s);

function tempDir(t) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'catalogue-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  return dir;
}

test('the generator writes the library files in their wire formats', (t) => {
  const out = tempDir(t);
  const summary = JSON.parse(execFileSync('node', [GENERATE, '--out', out, '--titles', '20', '--seed', '3', '--version', '4']));
  assert.deepEqual([summary.movies, summary.series, summary.collections], [12, 5, 3]);
  const lib = path.join(out, 'korvane-public', 'library');

  const manifest = JSON.parse(fs.readFileSync(path.join(lib, 'version.json'), 'utf8'));
  for (const section of ['movies', 'series', 'collections']) {
    assert.equal(manifest[`${section}_version`], 4);
    assert.equal(manifest[section].version, 4);
    for (const key of ['genres', 'artists', 'trendingIds', 'popularIds']) {
      assert.ok(manifest[section][key].every((x) => typeof x === 'string'), `${section}.${key}`);
    }
  }

  const movies = readGz(path.join(lib, 'movies.json.gz'));
  const series = readGz(path.join(lib, 'series.json.gz'));
  const collections = readGz(path.join(lib, 'collections.json.gz'));
  assert.equal(movies.length, 12);
  for (const item of [...movies, ...series, ...collections]) {
    assert.match(item.id, /^[A-Za-z0-9]{20}$/);
    for (const key of ['price', 'likes', 'views', 'purchases']) assert.ok(Number.isInteger(item[key]), key);
    assert.ok(isIso(item.createdAt) && isIso(item.updatedAt));
    assert.ok(['public', 'premium'].includes(item.status));
    assert.equal(typeof item.isTrending, 'boolean');
  }
  const ids = new Set(movies.map((m) => m.id));
  for (const c of collections) {
    assert.equal(c.collectionCount, c.movies.length);
    assert.ok(c.movies.every((m) => ids.has(m.movieId) && Number.isInteger(m.price) && m.videoPath.startsWith('videos/')));
  }
  // A raw 150.0 would break the strict integer rule: no price may be written with a fraction.
  assert.doesNotMatch(zlib.gunzipSync(fs.readFileSync(path.join(lib, 'movies.json.gz'))).toString(), /"price":\d+\.\d/);

  for (const s of series) {
    const file = readGz(path.join(lib, 'seasons', `${s.id}.json.gz`));
    assert.equal(file.seasons.length, s.seasonsCount);
    file.seasons.forEach((season, i) => {
      assert.equal(season.seasonNumber, i + 1);
      assert.equal(season.seriesId, s.id);
      assert.equal(season.episodes.length, season.episodesCount);
      season.episodes.forEach((e, j) => {
        assert.equal(e.episodeNumber, j + 1);
        assert.equal(e.seasonId, season.id);
        assert.match(e.duration, /^\d\d:\d\d$/);
      });
    });
  }

  // The same seed gives the same catalogue.
  const again = tempDir(t);
  execFileSync('node', [GENERATE, '--out', again, '--titles', '20', '--seed', '3', '--version', '4']);
  assert.deepEqual(readGz(path.join(again, 'korvane-public', 'library', 'series.json.gz')), series);
});

test('every kind has free, paid and premium titles, the same for the same seed', () => {
  const { buildCatalogue } = require('../lib/catalogue');
  // The default seed of tools/cloud start.
  const options = { movies: 24, series: 8, collections: 6, seed: 7 };
  const catalogue = buildCatalogue(options);
  const tier = (x) => (x.price === 0 ? 'free' : x.status === 'premium' ? 'premium' : 'paid');
  for (const [kind, items] of Object.entries(catalogue.sections)) {
    assert.deepEqual(items.slice(0, 3).map(tier), ['free', 'paid', 'premium'], kind);
    for (const item of items) {
      // Free titles are public; a premium title, like a paid one, has a price to buy it by.
      assert.ok(item.price === 0 ? item.status === 'public' : item.price > 0, `${kind} ${item.id}`);
    }
  }
  assert.deepEqual(buildCatalogue(options), catalogue);
});

test('media are real JPEG posters and MP4 videos for every title', { timeout: 120000 }, (t) => {
  const out = tempDir(t);
  execFileSync('node', [GENERATE, '--out', out, '--movies', '2', '--series', '1', '--collections', '1',
    '--seasons', '1', '--episodes', '2', '--media', '--poster-limit', '2', '--video-seconds', '1']);
  const lib = path.join(out, 'korvane-public', 'library');
  const [movie] = readGz(path.join(lib, 'movies.json.gz'));
  const [series] = readGz(path.join(lib, 'series.json.gz'));
  const episode = readGz(path.join(lib, 'seasons', `${series.id}.json.gz`)).seasons[0].episodes[1];
  const poster = fs.readFileSync(path.join(out, 'korvane-public', series.posterUrl));
  assert.deepEqual([...poster.subarray(0, 3)], [0xff, 0xd8, 0xff], 'a poster past the limit is still a JPEG');
  for (const file of [path.join(out, 'korvane-private', movie.videoPath), path.join(out, 'korvane-private', episode.videoPath),
    path.join(out, 'korvane-public', movie.clipUrl)]) {
    assert.equal(fs.readFileSync(file).subarray(4, 8).toString('latin1'), 'ftyp', file);
  }
});

test('bad options are refused with the usage text', () => {
  assert.throws(() => execFileSync('node', [GENERATE, '--titles', 'many'], { stdio: 'pipe' }), /--out|whole number/);
});
