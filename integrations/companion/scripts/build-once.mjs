// Compiles the module's TypeScript sources into dist/ when dist/ is missing or
// older than a source, so that the scripts always run the current code.

import { execFileSync } from 'node:child_process'
import { existsSync, readdirSync, statSync } from 'node:fs'
import { dirname, join } from 'node:path'
import { fileURLToPath } from 'node:url'
import { embedIcons } from './embed-icons.mjs'

const root = join(dirname(fileURLToPath(import.meta.url)), '..')

function newest(dir, ext) {
	let time = 0
	for (const entry of readdirSync(dir, { withFileTypes: true })) {
		const path = join(dir, entry.name)
		if (entry.isDirectory()) time = Math.max(time, newest(path, ext))
		else if (entry.name.endsWith(ext)) time = Math.max(time, statSync(path).mtimeMs)
	}
	return time
}

export async function ensureBuilt() {
	const dist = join(root, 'dist')
	const sources = Math.max(newest(join(root, 'src'), '.ts'), newest(join(root, 'icons'), '.png'))
	if (existsSync(dist) && newest(dist, '.js') >= sources) return
	const tsc = join(root, 'node_modules', 'typescript', 'bin', 'tsc')
	if (!existsSync(tsc)) {
		process.stderr.write(`encode.mjs: the module is not built and TypeScript is not installed: run npm ci in ${root}\n`)
		process.exit(1)
	}
	embedIcons()
	execFileSync(process.execPath, [tsc, '-p', join(root, 'tsconfig.build.json')], { stdio: 'inherit' })
}
