// node ajv_check.js SCHEMA FILE...: compiles the schema with ajv in strict
// mode (JSON Schema 2020-12) and validates each JSON file against it.
const fs = require("fs");
const Ajv2020 = require("ajv/dist/2020");

const ajv = new Ajv2020({strict: true, allErrors: true});
const validate = ajv.compile(JSON.parse(fs.readFileSync(process.argv[2], "utf8")));
let failed = 0;
for (const file of process.argv.slice(3)) {
  if (!validate(JSON.parse(fs.readFileSync(file, "utf8")))) {
    failed++;
    console.log("FAIL: " + file + ": " + ajv.errorsText(validate.errors));
  }
}
console.log(`${process.argv.length - 3} documents, ${failed} refused`);
process.exit(failed ? 1 : 0);
