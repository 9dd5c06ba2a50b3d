#!/usr/bin/env node
// The module's version follows the project's one version, which is written in
// one place only: project(... VERSION ...) in the top-level CMakeLists.txt.
//
//   node scripts/version.mjs           checks package.json, package-lock.json and
//                                      companion/manifest.json; exit 1 naming each
//                                      that differs
//   node scripts/version.mjs --write   writes the version into those files
//                                      (`npm run sync-version`; `npm run package`
//                                      does it first)
//
// npm and Companion take semantic versions, three numbers. The project counts
// four (MAJOR.MINOR.PATCH.TWEAK); the fourth becomes a numeric pre-release part:
// 1.0.3.8 is 1.0.3-8. Every project version then compares as it should
// (1.0.3-8 < 1.0.3-9 < 1.0.4-0), which build metadata (1.0.3+8) would not: semver
// ignores it when comparing. A version of three numbers stays as it is; missing
// numbers count as 0.

import { readFileSync, writeFileSync } from 'node:fs'
import { dirname, join } from 'node:path'
import { fileURLToPath } from 'node:url'

const root = join(dirname(fileURLToPath(import.meta.url)), '..')
const cmakeLists = join(root, '..', '..', 'CMakeLists.txt')

/** The version in the first project() call of the top-level CMakeLists.txt. */
export function projectVersion(text = readFileSync(cmakeLists, 'utf8')) {
	const m = /^\s*project\s*\([^)]*?\bVERSION\s+([0-9][0-9.]*)/m.exec(text)
	if (!m) throw new Error(`${cmakeLists}: no project(... VERSION ...)`)
	return m[1]
}

/** The npm (semver) form of a CMake version: 1.0.3.8 → 1.0.3-8, 1.0.3 → 1.0.3, 2 → 2.0.0. */
export function npmVersion(version) {
	const m = /^(\d+)(?:\.(\d+))?(?:\.(\d+))?(?:\.(\d+))?$/.exec(version)
	if (!m) throw new Error(`'${version}' is not a CMake version (allowed: 1 to 4 numbers joined by dots)`)
	const [major, minor, patch, tweak] = m.slice(1).map((n) => (n === undefined ? undefined : String(Number(n))))
	const core = `${major}.${minor ?? 0}.${patch ?? 0}`
	return tweak === undefined ? core : `${core}-${tweak}`
}

// Each place a version is written: the file, a pattern matching the line (the
// value in group 2), and how to read the value from the parsed file.
const places = [
	{ file: 'package.json', line: /^(\t"version": ")([^"]*)(")/m, read: (j) => j.version },
	{ file: 'package-lock.json', line: /^(\t"version": ")([^"]*)(")/m, read: (j) => j.version },
	{
		file: 'package-lock.json',
		line: /^(\t\t"": \{\n(?:\t\t\t.*\n)*?\t\t\t"version": ")([^"]*)(")/m,
		read: (j) => j.packages[''].version,
	},
	{ file: 'companion/manifest.json', line: /^(\t"version": ")([^"]*)(")/m, read: (j) => j.version },
]

/** Each file whose version differs from `wanted`: [{ file, version }]. */
export function mismatches(wanted = npmVersion(projectVersion())) {
	const found = []
	for (const place of places) {
		const version = place.read(JSON.parse(readFileSync(join(root, place.file), 'utf8')))
		if (version !== wanted) found.push({ file: place.file, version })
	}
	return found
}

/** Writes `wanted` into every place, changing nothing else in the files. */
export function writeVersion(wanted = npmVersion(projectVersion())) {
	for (const place of places) {
		const path = join(root, place.file)
		const text = readFileSync(path, 'utf8')
		if (!place.line.test(text)) throw new Error(`${place.file}: no version line where it was expected`)
		const changed = text.replace(place.line, (_, head, _old, tail) => `${head}${wanted}${tail}`)
		if (place.read(JSON.parse(changed)) !== wanted) throw new Error(`${place.file}: the version was not written`)
		if (changed !== text) writeFileSync(path, changed)
	}
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
	const cmake = projectVersion()
	const wanted = npmVersion(cmake)
	if (process.argv[2] === '--write') {
		writeVersion(wanted)
		console.log(`version ${wanted} (project ${cmake})`)
	} else {
		const wrong = mismatches(wanted)
		for (const { file, version } of wrong)
			console.error(`${file}: version ${version}, the project's is ${cmake} (${wanted}); run npm run sync-version`)
		process.exit(wrong.length ? 1 : 0)
	}
}
