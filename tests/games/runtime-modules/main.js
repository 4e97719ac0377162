console.log('SOURCE main.js');
__exit();
