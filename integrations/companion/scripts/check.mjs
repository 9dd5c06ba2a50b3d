#!/usr/bin/env node
// The module's package checks (`npm run check`): the manifest against the
// module API's schema, as companion-module-check validates it, and the entry
// as Companion's module runner takes it on API 2.x: a default export that is
// an InstanceBase class, and the upgrade scripts as an array of functions.
//
// companion-module-check itself is run too. Tools 3.0.2 resolve their own
// folder as a file: URL string and stat it as a path, which stops the tool
// before it checks anything; that one failure is reported and the checks
// above stand for it. Any other failure of the tool fails the check.

import { execFileSync } from 'node:child_process'
import { readFileSync } from 'node:fs'
import { dirname, join } from 'node:path'
import { fileURLToPath, pathToFileURL } from 'node:url'
import { validateManifest } from '@companion-module/base/manifest'
import { InstanceBase } from '@companion-module/base'

const root = join(dirname(fileURLToPath(import.meta.url)), '..')
const problems = []

const manifest = JSON.parse(readFileSync(join(root, 'companion/manifest.json'), 'utf8'))
try {
	validateManifest(manifest, false)
} catch (e) {
	problems.push(`companion/manifest.json: ${e.message}`)
}

const entry = join(root, 'companion', manifest.runtime.entrypoint)
const module = await import(pathToFileURL(entry).href)
if (typeof module.default !== 'function' || !(module.default.prototype instanceof InstanceBase))
	problems.push(`${entry}: the default export is not an InstanceBase class`)
if (!Array.isArray(module.UpgradeScripts) || module.UpgradeScripts.some((s) => typeof s !== 'function'))
	problems.push(`${entry}: UpgradeScripts is not an array of upgrade functions`)

try {
	process.stdout.write(
		execFileSync(join(root, 'node_modules/.bin/companion-module-check'), {
			cwd: root,
			encoding: 'utf8',
			stdio: 'pipe',
		}),
	)
} catch (e) {
	const output = `${e.stdout ?? ''}${e.stderr ?? ''}`
	if (/no such file or directory, stat 'file:/.test(output))
		console.log('companion-module-check stopped at its own folder (a file: URL taken for a path); checked here instead')
	else problems.push(`companion-module-check failed:\n${output}`)
}

for (const p of problems) console.error(p)
if (problems.length === 0) console.log(`${manifest.id} ${manifest.version}: manifest and entry checked`)
process.exit(problems.length ? 1 : 0)
