// The module's frames equal the controller's: every command of the table is
// encoded byte for byte as `lv4420ctl --dry-run` prints it (the built
// controller when LV4420CTL names it, else the checked-in golden file written
// from it by scripts/make-golden.mjs), by the module's code and by encode.mjs;
// bad command lines are refused by both, with the same reason.

import assert from 'node:assert/strict'
import { execFile } from 'node:child_process'
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { dirname, join } from 'node:path'
import { test } from 'node:test'
import { fileURLToPath } from 'node:url'
import { promisify } from 'node:util'
import { planCommand, ArgumentError } from '../dist/protocol/commands.js'
import { hexLine, isValidFrame } from '../dist/protocol/frame.js'
import { BAD_COMMANDS, BAD_SNAPSHOTS, GOOD_COMMANDS } from './command-table.mjs'

const run = promisify(execFile)
const here = dirname(fileURLToPath(import.meta.url))
const root = join(here, '..')
const readFile = (path) => readFileSync(join(root, path), 'utf8')
const encodeScript = join(here, '../scripts/encode.mjs')
const ctl = process.env.LV4420CTL
const golden = JSON.parse(readFileSync(join(here, 'fixtures/dry-run.json'), 'utf8'))

/** Exit code, stdout and stderr of a program, whatever its exit code. */
async function outcome(file, args) {
	try {
		const { stdout, stderr } = await run(file, args, { encoding: 'utf8', cwd: root })
		return { code: 0, stdout, stderr }
	} catch (e) {
		if (typeof e.code !== 'number') throw e
		return { code: e.code, stdout: e.stdout, stderr: e.stderr }
	}
}

/** Runs `task` on every item, four at a time (each runs a program), in order of the results. */
async function eachParallel(items, task) {
	const results = new Array(items.length)
	let next = 0
	const worker = async () => {
		while (next < items.length) {
			const i = next++
			results[i] = await task(items[i], i)
		}
	}
	await Promise.all([worker(), worker(), worker(), worker()])
	return results
}

const ctlFrames = async (words) =>
	(await outcome(ctl, ['--dry-run', '--', ...words])).stdout.split('\n').filter(Boolean)

test('the golden file covers the command table', () => {
	assert.ok(GOOD_COMMANDS.length >= 40)
	assert.deepEqual(
		golden.map((g) => g.command),
		GOOD_COMMANDS,
		'test/fixtures/dry-run.json is out of date: run scripts/make-golden.mjs',
	)
})

test(`frames equal lv4420ctl --dry-run (${ctl ? 'the built controller' : 'golden file'})`, async () => {
	const expected = ctl ? await eachParallel(GOOD_COMMANDS, ctlFrames) : golden.map((g) => g.frames)
	for (const [i, words] of GOOD_COMMANDS.entries()) {
		if (ctl) assert.deepEqual(golden[i].frames, expected[i], `golden file out of date for ${words.join(' ')}`)
		const frames = planCommand(words, undefined, readFile).frames
		assert.ok(frames.every((f) => isValidFrame(f)))
		assert.deepEqual(frames.map(hexLine), expected[i], words.join(' '))
	}
})

test('encode.mjs prints the frames and exits 0', async () => {
	// Every fifth command: the script's start-up costs, and the code is the same.
	const picked = GOOD_COMMANDS.map((words, i) => [words, i]).filter(([, i]) => i % 5 === 0)
	const results = await eachParallel(picked, ([words]) => outcome(process.execPath, [encodeScript, '--', ...words]))
	for (const [k, [words, i]] of picked.entries()) {
		assert.equal(results[k].code, 0, results[k].stderr)
		assert.deepEqual(results[k].stdout.split('\n').filter(Boolean), golden[i].frames, words.join(' '))
	}
	// Without "--" too, as long as no argument starts with '-'.
	const r = await outcome(process.execPath, [encodeScript, 'color', 'umd-background', '4', 'Red'])
	assert.equal(r.stdout, 'a5 6c 16 00 a1 ff 01 00 00 00 00 00 00 00 00 00 3c 04 02 0a 03 ae\n')
})

test('bad arguments are refused with the controller reason; encode.mjs exits 2 with one line', async () => {
	for (const words of BAD_COMMANDS)
		assert.throws(() => planCommand(words, undefined, readFile), ArgumentError, words.join(' '))
	const ours = await eachParallel(BAD_COMMANDS, (words) => outcome(process.execPath, [encodeScript, '--', ...words]))
	const theirs = ctl ? await eachParallel(BAD_COMMANDS, (words) => outcome(ctl, ['--dry-run', '--', ...words])) : []
	for (const [i, words] of BAD_COMMANDS.entries()) {
		const r = ours[i]
		assert.equal(r.code, 2, `${words.join(' ')}: ${r.stderr}`)
		assert.equal(r.stdout, '')
		assert.match(r.stderr, /^encode\.mjs: [^\n]+\n$/)
		if (ctl) {
			assert.equal(theirs[i].code, 2, `lv4420ctl accepts ${words.join(' ')}`)
			assert.equal(r.stderr.replace(/^encode\.mjs: /, ''), theirs[i].stderr.replace(/^lv4420ctl: /, ''))
		}
	}
	const option = await outcome(process.execPath, [encodeScript, 'route', '-1', '2'])
	assert.equal(option.code, 2)
	assert.match(option.stderr, /^encode\.mjs: '-1': unknown option/)
})

test('bad snapshot files are refused by both, with the same reason', async (t) => {
	const dir = mkdtempSync(join(tmpdir(), 'lv-snapshots-'))
	t.after(() => rmSync(dir, { recursive: true, force: true }))
	const factory = readFileSync(join(here, 'fixtures/status-factory.json'), 'utf8')
	const files = Object.entries(BAD_SNAPSHOTS).map(([name, change]) => {
		const state = JSON.parse(factory)
		change(state)
		const file = join(dir, `${name}.json`)
		writeFileSync(file, JSON.stringify(state))
		return file
	})
	writeFileSync(join(dir, 'array.json'), '[]')
	files.push(join(dir, 'array.json'))
	const words = files.map((file) => ['snapshot', 'restore', file])
	const ours = await eachParallel(words, (w) => outcome(process.execPath, [encodeScript, ...w]))
	const theirs = ctl ? await eachParallel(words, (w) => outcome(ctl, ['--dry-run', ...w])) : []
	for (const [i, file] of files.entries()) {
		assert.equal(ours[i].code, 2, `${file}: ${ours[i].stdout}`)
		assert.match(ours[i].stderr, /^encode\.mjs: FILE: '[^\n]+\n$/)
		if (ctl) assert.equal(ours[i].stderr.replace(/^encode\.mjs: /, ''), theirs[i].stderr.replace(/^lv4420ctl: /, ''))
	}
})
