// The module carries the project's one version (project(... VERSION ...) in
// the top-level CMakeLists.txt): package.json, package-lock.json and the
// Companion manifest say the same, in npm's form. A fourth number becomes a
// numeric pre-release part, 1.0.3.8 → 1.0.3-8, so that successive project
// versions also compare in order under semver (scripts/version.mjs).

import assert from 'node:assert/strict'
import { test } from 'node:test'
import { mismatches, npmVersion, projectVersion } from '../scripts/version.mjs'

test('package.json, package-lock.json and the manifest carry the project version', () => {
	const wanted = npmVersion(projectVersion())
	assert.deepEqual(mismatches(wanted), [], `the project version is ${wanted}: run npm run sync-version`)
})

test('a CMake version maps to a semantic version', () => {
	for (const [cmake, npm] of [
		['1.0.3.8', '1.0.3-8'],
		['1.0.3.0', '1.0.3-0'],
		['1.0.3', '1.0.3'],
		['2.1', '2.1.0'],
		['2', '2.0.0'],
		['01.002.3.04', '1.2.3-4'],
	])
		assert.equal(npmVersion(cmake), npm, cmake)
	for (const bad of ['', '1.0.3.8.1', '1.x', 'v1.0'])
		assert.throws(() => npmVersion(bad), /is not a CMake version/, bad)
})

test('the version is read from the first project() call', () => {
	assert.equal(
		projectVersion('cmake_minimum_required(VERSION 3.16)\nproject(lv4420 VERSION 1.0.3.8 LANGUAGES CXX)\n'),
		'1.0.3.8',
	)
	assert.equal(projectVersion('project(x\n  VERSION 2.4\n  LANGUAGES CXX)\n'), '2.4')
	assert.throws(() => projectVersion('project(x LANGUAGES CXX)\n'), /no project/)
})
